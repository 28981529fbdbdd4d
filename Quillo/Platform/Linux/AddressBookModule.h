#pragma once

#include "Platform/ContactsProviding.h"

namespace Quillo {

// The user's address books through a module of their own (Evolution Data Server's libebook),
// loaded the first time contacts are asked about, never while the program waits. Without the
// module there is no address book service: the authorization is `other` and nothing is read (the
// first time, an error line says where the module was looked for and why it failed).
class AddressBookModule final : public ContactsProviding
{
public:
    // Any thread; the module's address book is made once and shared by every instance.
    ContactsAuthorization authorization() const override;
    QCoro::Task<std::optional<bool>> requestAccess() override;
    bool enumerateContacts(
        const std::function<bool(const ContactNameFields &contact)> &visit) const override;
};

} // namespace Quillo

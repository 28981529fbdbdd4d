#pragma once

#include "Platform/ContactsProviding.h"

namespace Quillo {

// The user's address books in Evolution Data Server (GNOME's contacts, and the accounts it
// syncs), read through libebook. Access needs no consent: reachable address books count as
// authorized, a missing service as a state not handled. Every enabled address book that can be
// reached is read in turn, each sorted by family and given name, in steps, so that an
// enumeration told to stop reads no further.
class EvolutionAddressBook final : public ContactsProviding
{
public:
    ContactsAuthorization authorization() const override;
    // Never needed: the authorization is never undetermined. Grants at once.
    QCoro::Task<std::optional<bool>> requestAccess() override;
    bool enumerateContacts(
        const std::function<bool(const ContactNameFields &contact)> &visit) const override;
};

} // namespace Quillo

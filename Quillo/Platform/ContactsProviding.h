#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Quillo {

enum class ContactsAuthorization {
    notDetermined,
    restricted,
    denied,
    authorized,
    // Any state this program does not handle, and no address book service at all.
    other,
};

// The name fields of one contact, empty where the contact has none.
struct ContactNameFields
{
    QString namePrefix;
    QString givenName;
    QString middleName;
    QString familyName;
    QString nameSuffix;
    QString nickname;
    QString phoneticGivenName;
    QString phoneticMiddleName;
    QString phoneticFamilyName;

    bool operator==(const ContactNameFields &) const = default;
};

// The user's address book, read for its names.
class ContactsProviding
{
public:
    virtual ~ContactsProviding() = default;

    // Blocking: may ask the system, so it is called off the interface thread.
    virtual ContactsAuthorization authorization() const = 0;
    // Asks the user for access and completes, on the calling thread, with whether it was
    // granted; none when the request itself failed.
    virtual QCoro::Task<std::optional<bool>> requestAccess() = 0;
    // Blocking, off the interface thread: hands every contact to `visit`, linked contacts as
    // one and in the user's default order, until `visit` returns false. False when the address
    // book could not be read.
    virtual bool enumerateContacts(
        const std::function<bool(const ContactNameFields &contact)> &visit) const = 0;
};

// The entry point of an address book module, looked up by this name: a new address book, which
// the caller owns.
using MakeContactsProvider = ContactsProviding *(*)();
inline constexpr char makeContactsProviderSymbol[] = "quillo_make_contacts_provider";

} // namespace Quillo

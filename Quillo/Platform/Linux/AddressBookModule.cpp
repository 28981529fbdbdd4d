/*
 * Forwards address book calls to one object created by a separately loaded module. The methods
 * fetch it through the same function, so the first call triggers the load and later ones reuse its
 * outcome, a failure included.
 */
#include "Platform/Linux/AddressBookModule.h"

#include "Support/LoadableModule.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The module's address book, made on first use by whichever thread asks first; none when the
// module is missing or unusable.
ContactsProviding *loadedAddressBook()
{
    // Initialised once even when threads race. Statics are destroyed in reverse order, so
    // declaring the module first keeps it alive until the address book made by its code is gone.
    static LoadableModule module(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_ADDRESS_BOOK_MODULE_NAME)),
        makeContactsProviderSymbol, u"address_book_module_missing"_s);
    static const std::unique_ptr<ContactsProviding> addressBook = [] {
        const auto make = reinterpret_cast<MakeContactsProvider>(module.entryPoint());
        return std::unique_ptr<ContactsProviding>(make ? make() : nullptr);
    }();
    return addressBook.get();
}

} // namespace

ContactsAuthorization AddressBookModule::authorization() const
{
    ContactsProviding *addressBook = loadedAddressBook();
    return addressBook ? addressBook->authorization() : ContactsAuthorization::other;
}

QCoro::Task<std::optional<bool>> AddressBookModule::requestAccess()
{
    ContactsProviding *addressBook = loadedAddressBook();
    if (!addressBook)
        co_return std::nullopt;
    // Awaiting here keeps this coroutine suspended until the module's own request completes.
    co_return co_await addressBook->requestAccess();
}

bool AddressBookModule::enumerateContacts(
    const std::function<bool(const ContactNameFields &contact)> &visit) const
{
    ContactsProviding *addressBook = loadedAddressBook();
    return addressBook && addressBook->enumerateContacts(visit);
}

} // namespace Quillo

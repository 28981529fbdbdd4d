#include "EvolutionAddressBook.h"

#include <libebook/libebook.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace Quillo {

namespace {

// How long to wait for an address book to report itself online. A book that never does (a local
// one in a session without network monitoring) is opened all the same once this has passed, so
// the wait is short.
constexpr guint32 connectSeconds = 1;
constexpr gint stepSize = 100;

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T>
using GObjectPointer = std::unique_ptr<T, GObjectUnref>;

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

QString attribute(EContact *contact, const char *name)
{
    EVCardAttribute *found = e_vcard_get_attribute(E_VCARD(contact), name);
    if (!found)
        return {};
    char *value = e_vcard_attribute_get_value(found);
    const QString result = text(value);
    g_free(value);
    return result;
}

ContactNameFields fieldsOf(EContact *contact)
{
    ContactNameFields fields;
    if (auto *name = static_cast<EContactName *>(e_contact_get(contact, E_CONTACT_NAME))) {
        fields.namePrefix = text(name->prefixes);
        fields.givenName = text(name->given);
        fields.middleName = text(name->additional);
        fields.familyName = text(name->family);
        fields.nameSuffix = text(name->suffixes);
        e_contact_name_free(name);
    }
    fields.nickname
        = text(static_cast<const char *>(e_contact_get_const(contact, E_CONTACT_NICKNAME)));
    // The phonetic names as Apple's and Android's address books write them into vCards.
    fields.phoneticGivenName = attribute(contact, "X-PHONETIC-FIRST-NAME");
    fields.phoneticMiddleName = attribute(contact, "X-PHONETIC-MIDDLE-NAME");
    fields.phoneticFamilyName = attribute(contact, "X-PHONETIC-LAST-NAME");
    return fields;
}

enum class Walk { goOn, stopped, failed };

// Hands the contacts of `list` to `visit`; frees the list.
Walk visitAll(GSList *list, const std::function<bool(const ContactNameFields &)> &visit)
{
    Walk walk = Walk::goOn;
    for (GSList *item = list; item && walk == Walk::goOn; item = item->next) {
        if (!visit(fieldsOf(E_CONTACT(item->data))))
            walk = Walk::stopped;
    }
    g_slist_free_full(list, g_object_unref);
    return walk;
}

// One address book in steps of a cursor sorted by family and given name; none when the book
// offers no cursor or its first step fails, before any contact was visited.
std::optional<Walk> walkWithCursor(
    EBookClient *book, const std::function<bool(const ContactNameFields &)> &visit)
{
    EContactField sortFields[] {E_CONTACT_FAMILY_NAME, E_CONTACT_GIVEN_NAME};
    EBookCursorSortType sortTypes[] {E_BOOK_CURSOR_SORT_ASCENDING, E_BOOK_CURSOR_SORT_ASCENDING};
    EBookClientCursor *rawCursor = nullptr;
    if (!e_book_client_get_cursor_sync(
            book, nullptr, sortFields, sortTypes, 2, &rawCursor, nullptr, nullptr))
        return std::nullopt;
    const GObjectPointer<EBookClientCursor> cursor(rawCursor);
    for (bool first = true;; first = false) {
        GSList *results = nullptr;
        GError *error = nullptr;
        const gint count = e_book_client_cursor_step_sync(cursor.get(),
            EBookCursorStepFlags(E_BOOK_CURSOR_STEP_MOVE | E_BOOK_CURSOR_STEP_FETCH),
            E_BOOK_CURSOR_ORIGIN_CURRENT, stepSize, &results, nullptr, &error);
        // Stepping on from the last contact is refused.
        const bool atEnd
            = count < 0 && g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_QUERY_REFUSED);
        g_clear_error(&error);
        if (atEnd)
            return Walk::goOn;
        if (count < 0)
            return first ? std::nullopt : std::optional(Walk::failed);
        if (count == 0)
            return Walk::goOn;
        if (const Walk walk = visitAll(results, visit); walk != Walk::goOn || count < stepSize)
            return walk;
    }
}

// One address book: by its cursor, else all its contacts at once.
Walk walkBook(EBookClient *book, const std::function<bool(const ContactNameFields &)> &visit)
{
    if (const std::optional<Walk> walk = walkWithCursor(book, visit))
        return *walk;
    EBookQuery *query = e_book_query_any_field_contains("");
    char *expression = e_book_query_to_string(query);
    e_book_query_unref(query);
    GSList *contacts = nullptr;
    const bool read
        = e_book_client_get_contacts_sync(book, expression, &contacts, nullptr, nullptr);
    g_free(expression);
    if (!read)
        return Walk::failed;
    return visitAll(contacts, visit);
}

} // namespace

ContactsAuthorization EvolutionAddressBook::authorization() const
{
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, nullptr);
    if (!registry)
        return ContactsAuthorization::other;
    g_object_unref(registry);
    return ContactsAuthorization::authorized;
}

QCoro::Task<std::optional<bool>> EvolutionAddressBook::requestAccess()
{
    co_return true;
}

bool EvolutionAddressBook::enumerateContacts(
    const std::function<bool(const ContactNameFields &contact)> &visit) const
{
    const GObjectPointer<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, nullptr));
    if (!registry)
        return false;
    GList *sources
        = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK);
    Walk walk = Walk::goOn;
    for (GList *item = sources; item && walk == Walk::goOn; item = item->next) {
        EClient *client
            = e_book_client_connect_sync(E_SOURCE(item->data), connectSeconds, nullptr, nullptr);
        if (!client) {
            walk = Walk::failed;
            break;
        }
        const GObjectPointer<EClient> book(client);
        walk = walkBook(E_BOOK_CLIENT(client), visit);
    }
    g_list_free_full(sources, g_object_unref);
    return walk != Walk::failed;
}

} // namespace Quillo

// The module's entry point (ContactsProviding.h names it).
extern "C" __attribute__((visibility("default"))) Quillo::ContactsProviding *
quillo_make_contacts_provider()
{
    return new Quillo::EvolutionAddressBook;
}
static_assert(
    std::is_same_v<decltype(&quillo_make_contacts_provider), Quillo::MakeContactsProvider>);

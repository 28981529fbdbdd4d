/*
 * Writes contacts into the desktop's address book through libebook and reads them back through the
 * module under test. The helper connects to the built-in book, notes the identifier of each
 * contact it adds and removes them all when it is destroyed. It therefore has to stay alive until
 * the reading is done, and its connection has to be checked before anything is added.
 */
#include "Platform/Linux/AddressBookModule.h"

#include <libebook/libebook.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The private desktop's personal address book, written to through libebook as another
// application would.
class PersonalAddressBook
{
public:
    PersonalAddressBook()
    {
        // Without a registry the constructor stops here and the client stays null, which
        // isReachable reports.
        registry = e_source_registry_new_sync(nullptr, nullptr);
        if (!registry)
            return;
        ESource *source = e_source_registry_ref_builtin_address_book(registry);
        client = e_book_client_connect_sync(source, 1, nullptr, nullptr);
        // The registry handed out a reference of its own for the source, which has to be given
        // back whether or not the connection succeeded.
        g_object_unref(source);
    }
    ~PersonalAddressBook()
    {
        // The list is filled only by add, so it is empty if there never was a client. The removal
        // has to come before the client is released.
        for (const std::string &uid : added)
            e_book_client_remove_contact_by_uid_sync(
                E_BOOK_CLIENT(client), uid.c_str(), E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr);
        if (client)
            g_object_unref(client);
        if (registry)
            g_object_unref(registry);
    }
    // A copy would remove the same contacts and release the same objects a second time.
    PersonalAddressBook(const PersonalAddressBook &) = delete;
    PersonalAddressBook &operator=(const PersonalAddressBook &) = delete;

    bool isReachable() const { return client != nullptr; }

    // Needs a reachable book. Returns whether the contact was stored.
    bool add(const char *vcard)
    {
        EContact *contact = e_contact_new_from_vcard(vcard);
        // Allocated by the call below and owned here afterwards; it stays null if none is given,
        // which g_free accepts.
        char *uid = nullptr;
        const bool added = e_book_client_add_contact_sync(
            E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, nullptr);
        g_object_unref(contact);
        if (uid)
            this->added.emplace_back(uid);
        g_free(uid);
        return added;
    }

private:
    ESourceRegistry *registry = nullptr;
    EClient *client = nullptr;
    std::vector<std::string> added;
};

TEST(EvolutionAddressBookDesktopTest, AContactWrittenThroughLibebookIsReadBack)
{
    PersonalAddressBook book;
    if (!book.isReachable())
        GTEST_SKIP() << "needs Evolution Data Server in the headless desktop";
    // The parts of N are family name, given name, middle name, prefix and suffix, in this order,
    // and come back below as separate fields.
    ASSERT_TRUE(book.add("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Holm;Mira;J.;Dr.;Jr.\r\n"
                         "FN:Mira Holm\r\nNICKNAME:Mimi\r\nX-PHONETIC-FIRST-NAME:MEE-rah\r\n"
                         "END:VCARD\r\n"));
    ASSERT_TRUE(book.add("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Ola;;;\r\nFN:Ola Berg\r\n"
                         "END:VCARD\r\n"));

    // Through the module the program loads, as the program reads it.
    AddressBookModule addressBook;
    EXPECT_EQ(addressBook.authorization(), ContactsAuthorization::authorized);
    QList<ContactNameFields> read;
    // Returning true asks for the next contact.
    ASSERT_TRUE(addressBook.enumerateContacts([&read](const ContactNameFields &contact) {
        read.append(contact);
        return true;
    }));
    // The list is compared as a whole, so exactly these two contacts may be read, with Berg ahead
    // of Holm although Holm was added first.
    ContactNameFields mira;
    mira.namePrefix = u"Dr."_s;
    mira.givenName = u"Mira"_s;
    mira.middleName = u"J."_s;
    mira.familyName = u"Holm"_s;
    mira.nameSuffix = u"Jr."_s;
    mira.nickname = u"Mimi"_s;
    mira.phoneticGivenName = u"MEE-rah"_s;
    ContactNameFields ola;
    ola.givenName = u"Ola"_s;
    ola.familyName = u"Berg"_s;
    // By family name.
    EXPECT_EQ(read, QList<ContactNameFields>({ola, mira}));

    // Returning false ends the reading after the first of the two contacts, and the call still
    // reports success.
    int visited = 0;
    ASSERT_TRUE(addressBook.enumerateContacts([&visited](const ContactNameFields &) {
        ++visited;
        return false;
    }));
    EXPECT_EQ(visited, 1);
}

} // namespace

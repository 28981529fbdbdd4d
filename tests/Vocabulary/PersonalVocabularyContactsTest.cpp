/*
 * Checks how contact names become vocabulary import candidates. contactNameVariants turns one
 * contact into a list of three texts, fetchContactNames walks the address book and gathers those
 * that are not blank, and readContactsVocabulary asks for access where needed, runs the read and
 * returns a preview built against the existing terms. A fake address book counts requests and
 * visited contacts, so the tests can tell a read that was refused from one that was stopped on the
 * way.
 */
#include "Vocabulary/PersonalVocabularyContacts.h"

#include "Fakes/FakeContacts.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/VocabularyTerms.h"

#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using TransferError = PersonalVocabularyTransferError;
using Failed = Failure<TransferError>;

const QLocale english(u"en_US"_s);

ContactNameFields named(const QString &given, const QString &family, const QString &nickname = {})
{
    ContactNameFields contact;
    contact.givenName = given;
    contact.familyName = family;
    contact.nickname = nickname;
    return contact;
}

TEST(PersonalVocabularyContactsTest, NameVariantsJoinThePresentPartsInTheLocalesOrder)
{
    // The result has three places: the full name, the nickname and the phonetic name. A missing
    // one stays as an empty string, so the places keep their meaning.
    ContactNameFields full;
    full.namePrefix = u"Dr."_s;
    full.givenName = u"Mira"_s;
    full.middleName = u"J."_s;
    full.familyName = u"Holm"_s;
    full.nameSuffix = u"Jr."_s;
    full.phoneticGivenName = u"MEE-rah"_s;
    full.phoneticFamilyName = u"holm"_s;
    ContactNameFields japanese;
    japanese.givenName = u"花子"_s;
    japanese.familyName = u"山田"_s;
    japanese.phoneticGivenName = u"はなこ"_s;
    japanese.phoneticFamilyName = u"やまだ"_s;
    ContactNameFields company;
    // contactNameVariants keeps this as it is; blank texts are dropped later, when the address
    // book is read.
    company.nickname = u"  "_s;

    struct Case
    {
        const char *name;
        ContactNameFields contact;
        QLocale locale;
        QStringList variants;
    };
    // The locale orders the phonetic name as well as the written one: ja_JP and ko_KR put the
    // family name first, en_US the given name. The parts are joined with a space in all of them.
    const Case cases[] = {
        {"every part", full, english, {u"Dr. Mira J. Holm Jr."_s, QString(), u"MEE-rah holm"_s}},
        {"given, family and nickname", named(u"Mira"_s, u"Holm"_s, u"Mimi"_s), english,
            {u"Mira Holm"_s, u"Mimi"_s, QString()}},
        {"family name first in Japanese", japanese, QLocale(u"ja_JP"_s),
            {u"山田 花子"_s, QString(), u"やまだ はなこ"_s}},
        {"Korean too", named(u"Minji"_s, u"Kim"_s), QLocale(u"ko_KR"_s),
            {u"Kim Minji"_s, QString(), QString()}},
        {"no personal name", company, english, {QString(), u"  "_s, QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contactNameVariants(c.contact, c.locale), c.variants);
    }
}

TEST(PersonalVocabularyContactsTest, TheAddressBookGivesTheNamesThatAreNotBlank)
{
    const auto contacts = std::make_shared<FakeContacts>();
    ContactNameFields blank;
    blank.nickname = u" \n"_s;
    // Three contacts give three terms: Mira Holm and Mimi from the first, none from the blank one
    // and Ola from the last. Mimi is in the vocabulary already, so it is listed as existing and
    // not left out.
    contacts->contacts = {named(u"Mira"_s, u"Holm"_s, u"Mimi"_s), blank, named(u"Ola"_s, {})};
    const VocabularyImportPreviewResult preview
        = runTask(readContactsVocabulary(contacts, english, vocabularyTerms({u"Mimi"_s}), {}));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview.value().source, PersonalVocabularyImportSource::contacts);
    QStringList terms;
    QList<PersonalVocabularyImportCandidateStatus> statuses;
    for (const PersonalVocabularyImportCandidate &candidate : preview.value().candidates) {
        terms.append(candidate.term);
        statuses.append(candidate.status);
    }
    EXPECT_EQ(terms, QStringList({u"Mira Holm"_s, u"Mimi"_s, u"Ola"_s}));
    EXPECT_EQ(statuses,
        QList({PersonalVocabularyImportCandidateStatus::available,
            PersonalVocabularyImportCandidateStatus::existing,
            PersonalVocabularyImportCandidateStatus::available}));
}

// The application's end waits for the global thread pool: a read that hangs in the address-book
// service (a D-Bus call gives up after 25 s) held the quit long after its import was cancelled.
TEST(PersonalVocabularyContactsTest, AReadLeftBehindNeverHoldsUpTheQuit)
{
    const auto contacts = std::make_shared<FakeContacts>();
    contacts->contacts = {named(u"Mira"_s, u"Holm"_s)};
    // Holds the read open until release() below, as a hanging address-book service would.
    contacts->hold();
    std::stop_source stop;
    RunningTask<VocabularyImportPreviewResult> reading(
        readContactsVocabulary(contacts, english, {}, stop.get_token()));
    // Cancelling before the enumeration has begun would leave no read behind, so wait until it is
    // under way.
    ASSERT_TRUE(processEventsUntil([&] { return contacts->hasBegunEnumerating(); }));
    stop.request_stop();
    // The result comes while the read is still held: cancelling does not wait for it.
    EXPECT_EQ(failure(reading.wait()), Failed(Cancellation {}));
    // The held read has not ended at this point, so zero here means that it runs outside the
    // global pool.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    // The read ends with nobody to tell.
    contacts->release();
    // The read shares ownership of the fake; a count of one means that it has let go and is over.
    EXPECT_TRUE(processEventsUntil([&] { return contacts.use_count() == 1; }));
    EXPECT_EQ(contacts->visited, 1);
}

TEST(PersonalVocabularyContactsTest, AuthorizationDecidesWhetherTheAddressBookIsRead)
{
    struct Case
    {
        const char *name;
        ContactsAuthorization status;
        // The answer to the prompt; none stands for a request that fails.
        std::optional<bool> answer;
        int requests;
        std::optional<Failed> failure;
    };
    // A request is made just for notDetermined. The other rows carry the answer true to show that
    // it plays no part there: denied stays denied.
    const Case cases[] = {
        {"authorized", ContactsAuthorization::authorized, true, 0, std::nullopt},
        {"restricted, without a prompt", ContactsAuthorization::restricted, true, 0,
            TransferError::contactsRestricted},
        {"denied", ContactsAuthorization::denied, true, 0, TransferError::contactsDenied},
        {"not determined and granted", ContactsAuthorization::notDetermined, true, 1, std::nullopt},
        {"not determined and refused", ContactsAuthorization::notDetermined, false, 1,
            TransferError::contactsDenied},
        {"a request that fails", ContactsAuthorization::notDetermined, std::nullopt, 1,
            TransferError::contactsUnavailable},
        {"no address book service", ContactsAuthorization::other, true, 0,
            TransferError::contactsUnavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto contacts = std::make_shared<FakeContacts>();
        contacts->status = c.status;
        contacts->answer = c.answer;
        contacts->contacts = {named(u"Mira"_s, u"Holm"_s)};
        const VocabularyImportPreviewResult result
            = runTask(readContactsVocabulary(contacts, english, {}, {}));
        EXPECT_EQ(contacts->requests, c.requests);
        EXPECT_EQ(failure(result), c.failure);
        // Without access no contact may be touched; with it the single contact is visited once.
        EXPECT_EQ(contacts->visited, c.failure ? 0 : 1);
    }
}

TEST(PersonalVocabularyContactsTest, TheEnumerationStopsAtTheNameAfterTheLimit)
{
    FakeContacts contacts;
    // Each contact gives two names, Given and Nick, as its phonetic name is empty. After 2500
    // contacts there are 5000 names, which is allowed; contact 2501 brings name 5001 and ends the
    // walk, so the last 99 are not visited.
    for (int index = 0; index < 2600; ++index)
        contacts.contacts.append(named(u"Given%1"_s.arg(index), {}, u"Nick%1"_s.arg(index)));
    const std::atomic<bool> running {false};
    EXPECT_EQ(failure(fetchContactNames(contacts, english, running)),
        Failed(TransferError::tooManyRecords));
    EXPECT_EQ(contacts.visited, 2501);

    contacts.contacts.resize(2500);
    const auto exactly = fetchContactNames(contacts, english, running);
    ASSERT_TRUE(exactly);
    EXPECT_EQ(exactly.value().size(), 5000);
}

TEST(PersonalVocabularyContactsTest, AnUnreadableOrStoppedAddressBookGivesNoNames)
{
    FakeContacts contacts;
    contacts.contacts = {named(u"Mira"_s, u"Holm"_s)};
    const std::atomic<bool> running {false};
    const std::atomic<bool> cancelled {true};
    // The flag is set before the call, yet one contact is visited: the flag is looked at during
    // the walk, and the first contact ends it.
    EXPECT_EQ(failure(fetchContactNames(contacts, english, cancelled)), Failed(Cancellation {}));
    EXPECT_EQ(contacts.visited, 1);
    // An address book that cannot be read reports the same error as an unreadable import file.
    contacts.readable = false;
    EXPECT_EQ(failure(fetchContactNames(contacts, english, running)),
        Failed(TransferError::unreadableFile));
}

} // namespace

/*
 * Turns the address book into raw terms for the import preview. readContactsVocabulary settles
 * access first; just an authorized state or a fresh grant leads on to the names. The blocking
 * enumeration then runs through the shared preview helper, where a contact yields up to three
 * texts and blank ones are dropped. The lambdas handed to other threads hold their own shared_ptr
 * to the provider, so one that outlives a stopped read still has a live object.
 */
#include "Vocabulary/PersonalVocabularyContacts.h"

#include "Support/Unicode.h"
#include "Vocabulary/VocabularySourceRead.h"

#include <utility>

namespace Quillo {

namespace {

// Empty parts are dropped before joining, so no double, leading or trailing space appears: {"Dr.",
// "", "Ana"} gives "Dr. Ana".
QString joinedName(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(u' ');
}

bool writesFamilyNameFirst(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
    case QLocale::Japanese:
    case QLocale::Korean:
        return true;
    default:
        return false;
    }
}

// The reads off the calling thread are made outside the coroutine: GCC 12 may leave a lambda in
// a coroutine holding a dangling copy of the coroutine's parameters.
QCoro::Task<std::optional<ContactsAuthorization>> readAuthorization(
    std::shared_ptr<ContactsProviding> contacts, std::stop_token stop)
{
    return runDetached<ContactsAuthorization>(
        [contacts](const std::atomic<bool> &) { return contacts->authorization(); },
        std::move(stop));
}

QCoro::Task<VocabularyImportPreviewResult> previewNames(std::shared_ptr<ContactsProviding> contacts,
    QLocale locale, QList<PersonalVocabularyTerm> currentItems, std::stop_token stop)
{
    return previewVocabularySourceOffThread(
        [contacts, locale](const std::atomic<bool> &cancelled) {
            return fetchContactNames(*contacts, locale, cancelled);
        },
        PersonalVocabularyImportSource::contacts, std::move(currentItems), std::move(stop));
}

} // namespace

QStringList contactNameVariants(const ContactNameFields &contact, const QLocale &locale)
{
    const bool familyFirst = writesFamilyNameFirst(locale);
    const QString fullName = familyFirst
        ? joinedName({contact.namePrefix, contact.familyName, contact.givenName, contact.middleName,
            contact.nameSuffix})
        : joinedName({contact.namePrefix, contact.givenName, contact.middleName, contact.familyName,
            contact.nameSuffix});
    const QString phoneticName = familyFirst
        ? joinedName(
            {contact.phoneticFamilyName, contact.phoneticGivenName, contact.phoneticMiddleName})
        : joinedName(
            {contact.phoneticGivenName, contact.phoneticMiddleName, contact.phoneticFamilyName});
    return {fullName, contact.nickname, phoneticName};
}

VocabularySourceResult fetchContactNames(
    const ContactsProviding &contacts, const QLocale &locale, const std::atomic<bool> &cancelled)
{
    QStringList names;
    // The callback returns false to end the enumeration early. The checks below rely on such a
    // stop still counting as a successful read; if it did not, a cancellation or an overfull
    // address book would be reported as `unreadableFile`.
    const bool read = contacts.enumerateContacts([&](const ContactNameFields &contact) {
        if (cancelled)
            return false;
        for (const QString &variant : contactNameVariants(contact, locale)) {
            // Trimming serves this test alone. The variant is appended as it came, and normalising
            // it is left to the preview.
            if (Unicode::trimmed(variant).isEmpty())
                continue;
            names.append(variant);
            // The limit counts names, not contacts, and one contact can add three. Going one past
            // it lets the size check below tell an address book with exactly the limit, which
            // passes, from a larger one.
            if (names.size() > maximumVocabularyImportRecords)
                return false;
        }
        return true;
    });
    if (!read)
        return PersonalVocabularyTransferError::unreadableFile;
    if (cancelled)
        return Cancellation {};
    if (names.size() > maximumVocabularyImportRecords)
        return PersonalVocabularyTransferError::tooManyRecords;
    return names;
}

QCoro::Task<VocabularyImportPreviewResult> readContactsVocabulary(
    std::shared_ptr<ContactsProviding> contacts, QLocale locale,
    QList<PersonalVocabularyTerm> currentItems, std::stop_token stop)
{
    // The service is asked off the interface thread: reaching it may take a while.
    const std::optional<ContactsAuthorization> authorization
        = co_await readAuthorization(contacts, stop);
    // No value means the wait was stopped, so it becomes a cancellation and not an error.
    if (!authorization)
        co_return Cancellation {};
    switch (*authorization) {
    case ContactsAuthorization::notDetermined: {
        const std::optional<bool> granted = co_await contacts->requestAccess();
        // Checked before the answer is looked at, so a stop while the user is being asked gives a
        // cancellation whatever they chose. After that, no value means the request failed, and
        // false means the user refused.
        if (stop.stop_requested())
            co_return Cancellation {};
        if (!granted)
            co_return PersonalVocabularyTransferError::contactsUnavailable;
        if (!*granted)
            co_return PersonalVocabularyTransferError::contactsDenied;
        break;
    }
    case ContactsAuthorization::restricted:
        co_return PersonalVocabularyTransferError::contactsRestricted;
    case ContactsAuthorization::denied:
        co_return PersonalVocabularyTransferError::contactsDenied;
    case ContactsAuthorization::authorized:
        break;
    case ContactsAuthorization::other:
        co_return PersonalVocabularyTransferError::contactsUnavailable;
    }
    co_return co_await previewNames(
        std::move(contacts), std::move(locale), std::move(currentItems), std::move(stop));
}

} // namespace Quillo

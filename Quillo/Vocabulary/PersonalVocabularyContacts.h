#pragma once

#include "Platform/ContactsProviding.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QCoroTask>
#include <QLocale>
#include <QStringList>

#include <atomic>
#include <memory>
#include <stop_token>

// The address book as an import source: the names of every contact, at most 5,000.
namespace Quillo {

// The full name (prefix, given, middle, family and suffix joined by single spaces, the family
// name first in Chinese, Japanese and Korean locales), the nickname unchanged, and the phonetic
// name (given, middle, family) joined the same way; empty texts where the contact has none.
QStringList contactNameVariants(const ContactNameFields &contact, const QLocale &locale);

// The blocking enumeration: each contact's variants that are not blank, unchanged, stopping at
// the 5,001st name (`tooManyRecords`) or when `cancelled` is set. An address book that cannot be
// read is `unreadableFile`.
VocabularySourceResult fetchContactNames(
    const ContactsProviding &contacts, const QLocale &locale, const std::atomic<bool> &cancelled);

// The preview of the names of the address book against `currentItems`, once access is granted:
// asks the user when they have not decided; `contactsRestricted`, `contactsDenied`, or
// `contactsUnavailable` (a failed request or a state not handled) otherwise. The address book is
// asked, read and previewed off the calling thread, and a stopped read is left behind at once.
QCoro::Task<VocabularyImportPreviewResult> readContactsVocabulary(
    std::shared_ptr<ContactsProviding> contacts, QLocale locale,
    QList<PersonalVocabularyTerm> currentItems, std::stop_token stop);

} // namespace Quillo

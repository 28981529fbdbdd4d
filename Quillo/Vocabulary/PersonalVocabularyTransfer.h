#pragma once

#include "Support/RawValue.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <utility>

// The files the vocabulary is imported from and exported to: CSV with a "term" column, and
// plain text with one term a line, UTF-8, at most 1 MiB and 5,000 terms. An export reads back
// as the same terms.
namespace Quillo {

enum class PersonalVocabularyTransferFormat { csv, txt };

// Failures of an import or an export; the raw value is the case name.
enum class PersonalVocabularyTransferError {
    fileTooLarge,
    tooManyRecords,
    invalidEncoding,
    invalidCSV,
    unreadableFile,
    exportFailed,
    contactsDenied,
    contactsRestricted,
    contactsUnavailable,
};

template<>
struct RawValues<PersonalVocabularyTransferError>
{
    using E = PersonalVocabularyTransferError;
    static constexpr std::array table {
        std::pair {E::fileTooLarge, std::u16string_view {u"fileTooLarge"}},
        std::pair {E::tooManyRecords, std::u16string_view {u"tooManyRecords"}},
        std::pair {E::invalidEncoding, std::u16string_view {u"invalidEncoding"}},
        std::pair {E::invalidCSV, std::u16string_view {u"invalidCSV"}},
        std::pair {E::unreadableFile, std::u16string_view {u"unreadableFile"}},
        std::pair {E::exportFailed, std::u16string_view {u"exportFailed"}},
        std::pair {E::contactsDenied, std::u16string_view {u"contactsDenied"}},
        std::pair {E::contactsRestricted, std::u16string_view {u"contactsRestricted"}},
        std::pair {E::contactsUnavailable, std::u16string_view {u"contactsUnavailable"}},
    };
};

QString localizationKey(PersonalVocabularyTransferError error);

constexpr qsizetype maximumVocabularyImportBytes = 1048576;
constexpr qsizetype maximumVocabularyImportRecords = 5000;

using VocabularyCSVRecords = QList<QStringList>;

// The raw terms of an import source, or why there are none.
using VocabularySourceResult = Result<QStringList, Failure<PersonalVocabularyTransferError>>;

// The raw terms of a file's bytes: more than 1 MiB is `fileTooLarge`; a UTF-8 byte-order mark
// is dropped; anything but UTF-8 is `invalidEncoding`; then the rules of the format. A text
// file gives its lines that are not blank, unchanged (CR LF and CR count as line ends), at most
// 5,000 (`tooManyRecords`).
Result<QStringList, PersonalVocabularyTransferError> decodeVocabularyImportData(
    const QByteArray &bytes, PersonalVocabularyTransferFormat format);

// The fields of the "term" column below the header, unchanged and in order. The header's fields
// are compared trimmed of spaces and tabs and lower-cased; exactly one must be "term". No
// records, a row with another number of fields than the header, or a grammar error is
// `invalidCSV`; more than 5,000 rows `tooManyRecords`.
Result<QStringList, PersonalVocabularyTransferError> vocabularyTermsFromCSV(const QString &text);

// Comma-separated fields, double-quoted fields with "" for a quote, CR LF, CR and LF as record
// ends; nothing trimmed. A quote inside an unquoted field, anything but a separator after a
// closing quote, or a quote still open at the end is `invalidCSV`. The separators are found by
// code point, so a field may begin with a combining mark.
Result<VocabularyCSVRecords, PersonalVocabularyTransferError> parseVocabularyCSV(
    const QString &text);

// CSV: byte-order mark, the header "term", every term quoted (inner quotes doubled), lines
// ended by CR LF. Text: each term followed by LF. Terms are taken as they are.
QByteArray encodeVocabularyExport(
    const QStringList &terms, PersonalVocabularyTransferFormat format);

} // namespace Quillo

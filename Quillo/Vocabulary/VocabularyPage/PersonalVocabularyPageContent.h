#pragma once

#include "Vocabulary/PersonalVocabularyError.h"
#include "Vocabulary/PersonalVocabularySnapshot.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace Quillo {

// What the vocabulary page reads of the store, with its own fields: the texts typed into the add
// and search fields, the row being edited, the running import preparation and the last transfer
// outcome.
struct PersonalVocabularyPageState
{
    QList<PersonalVocabularyTerm> items;
    bool isRefreshing = false;
    bool isMutating = false;
    bool isUsingCache = false;
    bool hasLoaded = false;
    std::optional<PersonalVocabularyError> error;
    std::int64_t totalCharacterCount = 0;

    QString newTerm;
    QString query;
    std::optional<QString> editingID;
    QString editingTerm;
    bool isPreparingImport = false;
    std::optional<PersonalVocabularyTransferError> transferError;
    std::optional<QString> transferNotice;
};

enum class VocabularySyncState { none, syncing, offlineCache };

// One bar of the usage card: its label, how full it is (clamped to 0 to 1) and whether it has
// reached the warning fraction of 0.9.
struct VocabularyUsageMeter
{
    QString label;
    double fraction = 0;
    bool isWarning = false;

    bool operator==(const VocabularyUsageMeter &) const = default;
};

// The outcome of the last import or export; a notice unless `isError`.
struct VocabularyTransferBanner
{
    QString message;
    bool isError = false;

    bool operator==(const VocabularyTransferBanner &) const = default;
};

struct VocabularyErrorBanner
{
    QString message;
    // Only while nothing can be shown and no fetch runs.
    bool showsRetry = false;

    bool operator==(const VocabularyErrorBanner &) const = default;
};

struct VocabularyEmptyState
{
    QString symbol;
    QString title;
    QString detail;

    bool operator==(const VocabularyEmptyState &) const = default;
};

// One term as its row shows it.
struct VocabularyTermRow
{
    PersonalVocabularyTerm term;
    QString characterCount;
    bool isEditing = false;

    bool operator==(const VocabularyTermRow &) const = default;
};

// Everything the vocabulary page shows, derived anew from its state on every change.
struct PersonalVocabularyPageContent
{
    bool canImport = false;
    bool canExport = false;
    std::optional<VocabularyTransferBanner> transferBanner;
    VocabularySyncState syncState = VocabularySyncState::none;
    VocabularyUsageMeter termsMeter;
    VocabularyUsageMeter charactersMeter;
    bool canAdd = false;
    std::optional<VocabularyErrorBanner> errorBanner;
    bool showsClearAll = false;
    bool showsSearch = false;
    // Edit, delete, clear all and save: nothing changes while the store works.
    bool canChange = false;
    bool canSaveEdit = false;
    bool isLoading = false;
    std::optional<VocabularyEmptyState> emptyState;
    QList<VocabularyTermRow> rows;

    static PersonalVocabularyPageContent make(const PersonalVocabularyPageState &state);
};

// The items whose term contains `query` trimmed of white space, ignoring case and accents as
// `locale` compares letters; all of them for an empty query. The store's order is kept.
QList<PersonalVocabularyTerm> visibleVocabularyTerms(
    const QList<PersonalVocabularyTerm> &items, const QString &query, const QLocale &locale);

// `count` of `maximum`, formatted with `key`, orange from 90 %.
VocabularyUsageMeter vocabularyUsageMeter(
    QStringView key, std::int64_t count, std::int64_t maximum);

// "Quillo-Personal-Dictionary-" with `date` as yyyy-MM-dd in ASCII digits, and the format's
// extension.
QString vocabularyExportFileName(const QDate &date, PersonalVocabularyTransferFormat format);

// The format of an import file by its extension in lower case; none for any other.
std::optional<PersonalVocabularyTransferFormat> vocabularyImportFormat(const QString &path);

// "vocabulary.import.complete" with the created and skipped counts.
QString vocabularyImportCompleteNotice(std::int64_t created, std::int64_t skippedExisting);

// An integer in the interface language's digits.
QString vocabularyNumber(std::int64_t value);

} // namespace Quillo

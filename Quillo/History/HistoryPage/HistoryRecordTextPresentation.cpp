/*
 * Trims a record's text only to test it, and passes on the original: " hi " keeps its spaces,
 * while a lone newline counts as no text.
 */
#include "History/HistoryPage/HistoryRecordTextPresentation.h"

#include "History/TranscriptionRecord.h"
#include "Support/Unicode.h"

namespace Quillo {

std::optional<QString> nonBlank(const QString &text)
{
    if (Unicode::trimmed(text).isEmpty())
        return std::nullopt;
    return text;
}

HistoryRecordTextPresentation HistoryRecordTextPresentation::of(const TranscriptionRecord &record)
{
    return {nonBlank(record.text)};
}

} // namespace Quillo

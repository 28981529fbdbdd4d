#pragma once

#include <QString>

#include <optional>

namespace Quillo {

class TranscriptionRecord;

// The text `text` when it has a character other than white space and newlines, unchanged;
// otherwise nothing.
std::optional<QString> nonBlank(const QString &text);

// What the text block of a history entry shows: the transcript verbatim, or, for an entry
// without usable text, that it has none (`transcript` empty).
struct HistoryRecordTextPresentation
{
    std::optional<QString> transcript;

    static HistoryRecordTextPresentation of(const TranscriptionRecord &record);
    bool isUnavailable() const { return !transcript; }

    bool operator==(const HistoryRecordTextPresentation &) const = default;
};

} // namespace Quillo

#pragma once

#include "Dictation/TranscriptResultPresentation.h"

#include <QString>

#include <functional>
#include <optional>

namespace Quillo {

// Why a result is in the copy panel, which decides its title and button texts.
enum class TranscriptResultVariant {
    // Processing failed: the text is what processing fell back to, the source.
    processingFailed,
    translationNotInserted,
    textNotInserted,
};

// What the copy panel shows for one result, in the interface language in force when made.
struct TranscriptResultContent
{
    TranscriptResultVariant variant = TranscriptResultVariant::textNotInserted;
    QString title;
    QString titleSymbol;
    // "Translated to <language>" when the result names a target language.
    std::optional<QString> targetLabel;
    // Why the text was not inserted: the processing failure, else the insertion failure.
    std::optional<QString> notInsertedReason;
    // The result's text quoted, its direction isolated from the sentence around it.
    QString quotedText;
    // Aligns the result text to the trailing edge: a successful translation into a
    // right-to-left language, otherwise a text whose first letter is right-to-left.
    bool rightToLeft = false;
    // Every save result but persisted: the user learns the result is not in the history. Not
    // while the entry is still being saved.
    bool historyNotSaved = false;

    static TranscriptResultContent of(const TranscriptResultPresentation &presentation);

    QString copyTitle(bool copied) const;
    QString copyAndCloseTitle() const;

    bool operator==(const TranscriptResultContent &) const = default;
};

// The copy panel's buttons: copy, copy and close. A copy that succeeded with closing asked for
// closes the panel; from then on nothing copies any more.
struct TranscriptResultCopyState
{
    bool copied = false;
    bool copyFailed = false;
    bool closing = false;

    void copyResult(bool thenClose, const std::function<bool()> &onCopy,
        const std::function<void()> &onClose);

    bool operator==(const TranscriptResultCopyState &) const = default;
};

} // namespace Quillo

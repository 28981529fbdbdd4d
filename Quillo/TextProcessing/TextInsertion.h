#pragma once

#include "Support/Result.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

// Why a text could not be inserted into the field captured for it.
enum class TextInsertionError {
    noFocusedTarget,
    accessibilityRequired,
    targetChanged,
    pasteFailed,
    writeUnconfirmed,
};

QString localizationKey(TextInsertionError error);

// The text field that had the keyboard focus when a dictation started, in another application.
// What identifies the field is the insertion service's own; the road only hands it back.
class TextInsertionTarget
{
public:
    virtual ~TextInsertionTarget() = default;
};

// What the start of a dictation captured: the field, when a usable one had the focus, and the
// name of the application in front, even without a field.
struct TextInsertionContext
{
    std::shared_ptr<const TextInsertionTarget> target;
    std::optional<QString> applicationName;
};

// Delivers final texts into the fields of other applications. Main thread only.
class TextInserting
{
public:
    virtual ~TextInserting() = default;

    // The focused field of the application in front; no target when that is this program or no
    // editable field has the focus. Fails only with `accessibilityRequired`.
    virtual Result<TextInsertionContext, TextInsertionError> captureTarget() = 0;
    // Writes `text` into `target`, checking first that it is still there. Nothing on success.
    virtual QCoro::Task<std::optional<TextInsertionError>> insertText(
        QString text, std::shared_ptr<const TextInsertionTarget> target, std::stop_token token)
        = 0;
};

} // namespace Quillo

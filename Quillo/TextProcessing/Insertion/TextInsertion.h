#pragma once

#include "Support/RawValue.h"
#include "Support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

namespace Quillo {

class AccessibleElement;

// Why a text could not be inserted into the field captured for it.
enum class TextInsertionError {
    noFocusedTarget,
    accessibilityRequired,
    targetChanged,
    pasteFailed,
    writeUnconfirmed,
};

QString localizationKey(TextInsertionError error);

// The kind of text input a target is; its raw value appears in the insertion log lines.
enum class TextInsertionRoleCategory { textField, textArea, comboBox, other };

template<>
struct RawValues<TextInsertionRoleCategory>
{
    static constexpr std::array table {
        std::pair {TextInsertionRoleCategory::textField, std::u16string_view {u"textField"}},
        std::pair {TextInsertionRoleCategory::textArea, std::u16string_view {u"textArea"}},
        std::pair {TextInsertionRoleCategory::comboBox, std::u16string_view {u"comboBox"}},
        std::pair {TextInsertionRoleCategory::other, std::u16string_view {u"other"}},
    };
};

// The text field that had the keyboard focus when a dictation started, in another application,
// as it was then. Made once per dictation and never changed.
struct TextInsertionTarget final
{
    // The editable element to write into.
    std::shared_ptr<AccessibleElement> element;
    // The element's window at capture time.
    std::shared_ptr<AccessibleElement> window;
    // The application in front at capture time.
    qint64 processIdentifier = 0;
    std::optional<QDateTime> applicationLaunchDate;
    TextInsertionRoleCategory roleCategory = TextInsertionRoleCategory::other;
    // Inside a web page.
    bool isWebContent = false;
    // A terminal's screen, which pastes with Shift added to the paste keys.
    bool isTerminal = false;
    std::optional<QString> applicationName;
};

// What the start of a dictation captured: the field, when a usable one had the focus, and the
// name of the application in front, even without a field.
struct TextInsertionContext
{
    std::shared_ptr<const TextInsertionTarget> target;
    std::optional<QString> applicationName;
    // The focused field is a password field (or part of one): it was refused as the target, and
    // what is said for it is a secret.
    bool refusedAsSecure = false;
};

// Delivers final texts into the fields of other applications. Main thread only.
class TextInserting
{
public:
    virtual ~TextInserting() = default;

    // The focused field of the application in front; no target when that is this program, a
    // password field or no editable field has the focus. Fails only with `accessibilityRequired`.
    virtual Result<TextInsertionContext, TextInsertionError> captureTarget() = 0;
    // Writes `text` into `target`, checking first that it is still there. Nothing on success.
    // When `token` is stopped during the insertion, the answer does not tell whether the text
    // arrived: the caller treats the insertion as cancelled.
    virtual QCoro::Task<std::optional<TextInsertionError>> insertText(
        QString text, std::shared_ptr<const TextInsertionTarget> target, std::stop_token token)
        = 0;
};

} // namespace Quillo

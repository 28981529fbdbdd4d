#pragma once

#include "Support/Result.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace Quillo {

// What an element of another application's interface is, as far as inserting text cares.
enum class AccessibleRole {
    // A one-line text input.
    textField,
    // A text input of several lines.
    textArea,
    comboBox,
    // A text input whose content is hidden (passwords).
    secureTextField,
    // The document of a web page.
    webArea,
    // A terminal's text screen.
    terminal,
    other,
};

// Why an accessibility call on another application's element failed. Log lines carry the
// number; 0 there means no error.
enum class AccessibilityError {
    // The application has quit or no longer exposes the element.
    applicationGone = 1,
    // The application did not answer in time, or the message could not be delivered.
    communicationFailed = 2,
    // The application answered that it did not do what was asked.
    refused = 3,
};

// One element of another application's accessibility tree. Every call asks that application
// and waits for its answer, at most the accessibility messaging time-out (one second); calls on
// an element of this process are never made. Reads that fail answer as if the value were
// absent. Main thread only.
class AccessibleElement
{
public:
    virtual ~AccessibleElement() = default;

    virtual AccessibleRole role() const = 0;
    // None for the top of the tree.
    virtual std::shared_ptr<AccessibleElement> parent() const = 0;
    // The top-level window that holds the element.
    virtual std::shared_ptr<AccessibleElement> window() const = 0;
    // The process that exposes the element.
    virtual std::optional<qint64> processId() const = 0;
    // Whether both stand for the same element of the same application.
    virtual bool isSameElement(const AccessibleElement &other) const = 0;

    // Whether the element takes text written into its selection; the error when the question
    // could not be answered.
    virtual Result<bool, AccessibilityError> isTextSettable() const = 0;
    // Replaces the selected text (at the caret when nothing is selected) with `text` and puts
    // the caret after it.
    virtual std::optional<AccessibilityError> replaceSelectedText(const QString &text) = 0;

    // Whether the element has the keyboard focus within its application.
    virtual bool isFocused() const = 0;
    // Whether the element accepts being given the focus.
    virtual bool canTakeFocus() const = 0;
    // Asks the application to focus the element; false when it refused or did not answer.
    virtual bool takeFocus() = 0;
};

} // namespace Quillo

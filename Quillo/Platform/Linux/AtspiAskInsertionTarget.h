#pragma once

#include "Ask/Exchange/AskInsertionTarget.h"
#include "Platform/Linux/AtspiBusElement.h"
#include "Platform/Linux/AtspiEditWatch.h"
#include "Support/Clock.h"

#include <QDateTime>

#include <memory>

namespace Quillo {

class AccessibilityPermission;
class AtspiFocusTracker;
class Workspace;

// The selection an Ask exchange captured in a field of another application, over AT-SPI. Valid
// while: no write was attempted, no edit or selection change of the field was reported, the
// accessibility permission holds, the application is the same launch, and the field is no
// password field, takes text, and has the same selection with the same text. Each check asks the
// application with asynchronous calls, each read given the messaging time-out, and takes a read
// that gets no answer by then as not valid.
//
// AT-SPI cannot set the selected text: the write inserts the text at the end of the selection,
// then deletes the selection, then reads the text back. A write that fails before the deletion
// leaves the field's text as it was.
class AtspiAskInsertionTarget final : public AskInsertionTarget
{
public:
    struct Desktop
    {
        std::shared_ptr<AccessibilityPermission> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<AtspiFocusTracker> focus;
        // The wait for the application's window to come to the front.
        Clock *clock = &SystemClock::shared();
    };

    // What the capture found.
    struct Selection
    {
        qint64 processId = 0;
        std::optional<QDateTime> launchDate;
        AtspiBusElement element;
        AtspiTextRange range;
        QString text;
        AtspiTextCounting counting = AtspiTextCounting::codePoints;
    };

    // `watch` is none when the field's changes cannot be watched: the target is then never valid.
    AtspiAskInsertionTarget(
        Desktop desktop, Selection selection, std::unique_ptr<AtspiEditWatch> watch);
    ~AtspiAskInsertionTarget() override;

    QCoro::Task<bool> checkValidity() override;
    QCoro::Task<std::optional<Failure<AskFailure>>> insert(
        QString text, std::function<bool()> shouldContinue, std::stop_token token) override;

private:
    bool isUntouched() const;
    QCoro::Task<std::optional<Failure<AskFailure>>> write(QString text);

    const Desktop desktop;
    const Selection selection;
    const std::unique_ptr<AtspiEditWatch> watch;
    bool attempted = false;
};

} // namespace Quillo

#pragma once

#include "Ask/AskPanel/AskResultContent.h"

#include <QUuid>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Quillo {

class AskAnswerDocument;
class AskCopyAction;
class QuilloTextLabel;
class AskSession;
class Clock;
class ClockAlarm;
class Pasteboard;
class URLOpening;

// The content of the Ask panel for one exchange: the question and the selection in collapsed
// groups, then the answer as safe Markdown, the replacement as plain text, or the failure; under
// them the copy notice, the write-back's notices and the buttons of the state. It copies by
// itself; retry, apply, settings and close are requests to its host, carrying the exchange id
// where the host must check it. An answer shows once its document, built off the interface thread
// once per answer, is ready; Copy takes that document's plain text. While a write action is shown,
// the target is asked again every 0.5 s. Built afresh for every showing; the scrolled sections
// are made anew when what they show changes, and every text follows the interface language on the
// controls shown, as the footer follows every change of the session.
class AskResultView final : public QWidget
{
    Q_OBJECT

public:
    AskResultView(AskSession &session, QUuid presentationID, Pasteboard &pasteboard,
        URLOpening &opener, Clock &clock, QWidget *parent = nullptr);
    ~AskResultView() override;

Q_SIGNALS:
    void closeRequested();
    void retryRequested(const QUuid &presentationID);
    void applyRequested(const QUuid &presentationID);
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parts that follow the session: the scrolled sections when what they show changed, the
    // footer always.
    void render();
    void renderSections(const AskResultContent &content);
    void makeFooter(QWidget *footerBox);
    // The notices and the buttons of the state, applied to the controls already shown.
    void renderFooter(const AskResultContent &content);
    QWidget *collapsibleGroup(const QString &titleKey, const QString &text, bool &expanded);
    void perform(AskResultContent::Action action);
    void layoutButtons();
    void updatePolling(const AskResultContent &content);

    AskSession &session;
    const QUuid presentationID;
    URLOpening &opener;
    Clock &clock;
    AskCopyAction *copying;
    AskAnswerDocument *answerDocument;
    QuilloTextLabel *title;
    QLabel *badge;
    QScrollArea *scroller;
    QVBoxLayout *footer = nullptr;
    QLabel *copyNotice = nullptr;
    QLabel *applyFailureLine = nullptr;
    QLabel *targetChangedLine = nullptr;
    QWidget *buttonBox = nullptr;
    QBoxLayout *buttonRow = nullptr;
    std::map<AskResultContent::Action, QPushButton *> buttons;
    // What the scrolled sections were last built from; they follow the interface language on
    // their own controls.
    std::optional<AskResultContent::State> shownState;
    bool questionExpanded = false;
    bool selectionExpanded = false;
    std::unique_ptr<ClockAlarm> targetPoll;
};

} // namespace Quillo

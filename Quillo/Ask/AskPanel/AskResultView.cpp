/*
 * Builds the panel's fixed widgets once and then keeps them up to date through a single path.
 * Changes of the session, the copy notice, the answer's document and the interface language all
 * lead to render, which takes a state, derives the content from it, rebuilds the scrolled sections
 * only if their part of the state differs, and then updates the footer and the polling. Footer
 * buttons are kept and reused, while the sections are replaced as a whole. Clicks end in perform,
 * which either copies through the copy action or emits a request for the host.
 */
#include "Ask/AskPanel/AskResultView.h"

#include "Ask/AskPanel/AskAnswerDocument.h"
#include "Ask/AskPanel/AskCopyAction.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/Exchange/AskSession.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Support/Clock.h"
#include "Views/PageBlocks/DisclosureButton.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr auto targetPollInterval = 500ms;

QColor secondaryColour(const QWidget &widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set explicitly because a QLabel guesses the format by default: a question or replacement
    // that contains tags must appear as it was written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *secondaryLabel(const QString &text, const QFont &font, QWidget *parent)
{
    QLabel *label = textLabel(text, font, parent);
    setMainPageForeground(*label, secondaryColour(*parent));
    return label;
}

// The header's badge: a capsule in the text colour at 5 % opacity.
class Badge final : public QLabel
{
public:
    Badge(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(MainPageTypography::regular11());
        setContentsMargins(8, 4, 8, 4);
        setMainPageForeground(*this, secondaryColour(*parent));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.05f);
        painter.setBrush(fill);
        // Half the height as radius makes the ends semicircles: a badge 22 high gets a radius of
        // 11.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The painter must finish before the base class opens its own on the same widget; the text
        // then lands on top of the fill.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// The scroller and the footer's controls must exist before the first render, which uses them
// unchecked. The copy action and the answer document are children and go with the view; the
// session, the opener and the clock are only referenced, so they must stay alive as long as it
// does.
AskResultView::AskResultView(AskSession &session, QUuid presentationID, Pasteboard &pasteboard,
    URLOpening &opener, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , session(session)
    , presentationID(presentationID)
    , opener(opener)
    , clock(clock)
    , copying(new AskCopyAction(session, presentationID, pasteboard, clock, this))
    , answerDocument(new AskAnswerDocument(this))
{
    // The root of its panel's content: the interface language's direction and locale.
    new AppFocusScope(this);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    // The panel sets the size; a row of buttons too wide for it stacks instead.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 18, 18, 18);
    headerRow->setSpacing(10);
    title = showLocalized(
        new QuilloTextLabel(QString(), QStringLiteral("sparkles"), MainPageTypography::semibold16(),
            MainPageTypography::regular13(), header),
        u"ask.title"_s, &QuilloTextLabel::setTitle);
    headerRow->addWidget(title);
    badge = showLocalized(new Badge(QString(), header), u"ask.service_label"_s, &QLabel::setText);
    headerRow->addWidget(badge);
    headerRow->addStretch();
    layout->addWidget(header);
    layout->addWidget(divider(this));

    scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    // The sections take the width of the viewport, so long text wraps and no horizontal bar is
    // needed.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its bar always shows, so that its content has one width, known before it is first laid out:
    // a long answer's text is laid out once, not again when a bar appears.
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FocusedControlInView::keep(*scroller);
    // A Tab stop whose arrow keys scroll the exchange, named by the panel's title.
    showLocalized(scroller, u"ask.title"_s, &QWidget::setAccessibleName);
    layout->addWidget(scroller, 1);
    layout->addWidget(divider(this));

    auto *footerBox = new QWidget(this);
    makeFooter(footerBox);
    layout->addWidget(footerBox);

    const auto rerender = [this] { render(); };
    // Each of these leads to the same render, which reads the session afresh, so no handler needs
    // to know which value changed or in which order the signals came.
    for (const auto signal :
        {&AskSession::idChanged, &AskSession::contextChanged, &AskSession::instructionChanged,
            &AskSession::resultChanged, &AskSession::failureChanged,
            &AskSession::isGeneratingChanged, &AskSession::isApplyingChanged,
            &AskSession::applyAttemptedChanged, &AskSession::appliedChanged,
            &AskSession::applyFailureChanged, &AskSession::isTargetValidChanged}) {
        connect(&session, signal, this, rerender);
    }
    connect(copying, &AskCopyAction::messageChanged, this, rerender);
    // The render that asked for the document had to leave the answer's place empty; this one fills
    // it.
    connect(answerDocument, &AskAnswerDocument::ready, this, rerender);
    // A language change alters no part of the state, so the sections stay; the footer's texts are
    // set as finished strings and need this call to be translated again.
    connect(
        L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, rerender);
    // The first showing has no signal to wait for.
    render();
}

// Defined here because destroying the unique_ptr member needs the complete ClockAlarm, which the
// header only declares.
AskResultView::~AskResultView() = default;

void AskResultView::render()
{
    AskResultContent::State state = AskResultContent::State::of(session);
    // Only an answer has a document. The request must come before the check, because until then
    // document() may still return the one of an earlier answer.
    if (state.result && !isWrite(state.result->action)) {
        answerDocument->request(state.result->markdown);
        state.answerDocumentPending = !answerDocument->document();
    }
    const AskResultContent content = AskResultContent::make(state);
    // The values that only the footer shows are set to fixed ones, so that an apply that starts or
    // fails does not rebuild the sections and lose a text selection in them. answerDocumentPending
    // stays in the comparison: its change from true to false is what brings the finished answer
    // in.
    AskResultContent::State sectionsState = state;
    sectionsState.canRetry = sectionsState.canApply = sectionsState.isApplying = false;
    sectionsState.applied = false;
    sectionsState.applyFailure.reset();
    // An empty shownState differs from every state, so the first render always builds the
    // sections.
    if (sectionsState != shownState) {
        shownState = sectionsState;
        renderSections(content);
    }
    // Runs even when the state is unchanged, because the copy notice and the language are not part
    // of it.
    renderFooter(content);
    updatePolling(content);
}

// `expanded` must outlive the group, since the toggle's handler writes to it. The view passes its
// own members, so a group the user opened is open again after the sections are rebuilt.
QWidget *AskResultView::collapsibleGroup(
    const QString &titleKey, const QString &text, bool &expanded)
{
    auto *group = new QWidget;
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins({});
    layout->setSpacing(6);
    auto *toggle = showLocalized(new QToolButton(group), titleKey, &QAbstractButton::setText);
    toggle->setFont(MainPageTypography::semibold14());
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    toggle->setIconSize({10, 10});
    markAsDisclosure(*toggle);
    setMainPageForeground(*toggle, secondaryColour(*this));
    layout->addWidget(toggle, 0, Qt::AlignLeading);
    QLabel *body = secondaryLabel(text, MainPageTypography::regular13(), group);
    layout->addWidget(body);
    const auto showExpanded = [this, toggle, body, &expanded](bool open) {
        expanded = open;
        body->setVisible(open);
        toggle->setIcon(SymbolImage::icon(open ? u"chevron.down" : u"chevron.right",
            secondaryColour(*this), MainPageTypography::semibold11(), locale()));
    };
    showExpanded(expanded);
    // Set before the connection is made, so that the toggled signal does not run showExpanded a
    // second time.
    toggle->setChecked(expanded);
    // With the group as context, the connections end when the group is deleted, and the captured
    // toggle and body are its children.
    connect(toggle, &QToolButton::toggled, group, showExpanded);
    // The chevron points the way of the interface language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, group,
        [toggle, showExpanded] { showExpanded(toggle->isChecked()); });
    return group;
}

void AskResultView::renderSections(const AskResultContent &content)
{
    auto *sections = new QWidget;
    auto *layout = new QVBoxLayout(sections);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(18);
    if (content.showsQuestion)
        layout->addWidget(
            collapsibleGroup(u"ask.question"_s, session.instruction(), questionExpanded));
    // A selection that is not empty can only come from a context, so the context is there without
    // a check. The result and the failure below rest on the outcome in the same way, which
    // requires that the session has not changed since the state was taken.
    if (content.showsSelection)
        layout->addWidget(
            collapsibleGroup(u"ask.original"_s, session.context()->text, selectionExpanded));

    switch (content.outcome) {
    case AskResultContent::Outcome::preview: {
        layout->addWidget(
            showLocalized(secondaryLabel(QString(), MainPageTypography::regular11(), sections),
                u"ask.preview"_s, &QLabel::setText));
        layout->addWidget(textLabel(
            session.result()->replacementText, SafeMarkdownView::monospacedFont(15), sections));
        break;
    }
    case AskResultContent::Outcome::answer: {
        const SafeMarkdownDocument *document = answerDocument->document();
        // While the document is being built the section stays empty; ready causes the next render.
        if (!document)
            break;
        auto *answer = new SafeMarkdownView(*document, opener, sections);
        // Copying a code block goes through the same action as the buttons, so it has the same
        // checks and notice.
        connect(answer, &SafeMarkdownView::copyCodeRequested, copying, &AskCopyAction::copy);
        layout->addWidget(answer);
        break;
    }
    case AskResultContent::Outcome::failure: {
        auto *failure = new QuilloTextLabel(QString(), QStringLiteral("exclamationmark.circle"),
            MainPageTypography::regular14(), MainPageTypography::regular13(), sections);
        failure->setTitleSelectable(true);
        // The handler keeps its own copy of the failure, so a language change translates the one
        // this label was built for, whatever the session holds by then.
        const auto describe = [failure, shown = *session.failure()] {
            failure->setTitle(localizedDescription(shown));
        };
        describe();
        connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, failure,
            describe);
        layout->addWidget(failure);
        if (content.showsRetryCost) {
            layout->addWidget(
                showLocalized(secondaryLabel(QString(), MainPageTypography::regular11(), sections),
                    u"ask.retry_cost"_s, &QLabel::setText));
        }
        break;
    }
    case AskResultContent::Outcome::none:
        break;
    }
    layout->addStretch();
    // The sections shown so far go on a later turn: a control of theirs may be handling an event.
    if (QWidget *shown = scroller->takeWidget())
        retireWidget(*shown);
    // The scroll area owns the new sections from here on. It deletes a widget it still holds when
    // it is given another, which is why the old one had to be taken out before.
    scroller->setWidget(sections);
}

void AskResultView::makeFooter(QWidget *footerBox)
{
    footer = new QVBoxLayout(footerBox);
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(10);
    // The loop goes over the addresses of the members so that it can assign them; renderFooter
    // later sets their text and visibility.
    for (QLabel **line : {&copyNotice, &applyFailureLine, &targetChangedLine}) {
        *line = secondaryLabel(QString(), MainPageTypography::regular11(), footerBox);
        footer->addWidget(*line);
    }
    buttonBox = new QWidget(footerBox);
    buttonRow = new QBoxLayout(QBoxLayout::LeftToRight, buttonBox);
    buttonRow->setContentsMargins({});
    // The stretch stays last, because renderFooter inserts buttons in front of it; that keeps them
    // together on the leading side.
    buttonRow->addStretch();
    footer->addWidget(buttonBox);
}

void AskResultView::renderFooter(const AskResultContent &content)
{
    const auto showLine = [](QLabel *line, const std::optional<QString> &text) {
        line->setText(text.value_or(QString()));
        // Hidden rather than left empty, since an empty visible label would still take its share
        // of the spacing.
        line->setVisible(text.has_value());
    };
    showLine(copyNotice, copying->message());
    showLine(applyFailureLine,
        content.applyFailure ? std::optional(localizedDescription(*content.applyFailure))
                             : std::nullopt);
    showLine(targetChangedLine,
        content.showsTargetChanged ? std::optional(L10n::string(u"ask.error.targetChanged"))
                                   : std::nullopt);

    // The buttons of the state, kept by their action once made: the one the user is on stays
    // with its focus while the state changes around it.
    for (const auto &[action, push] : buttons) {
        const bool shown = std::ranges::any_of(
            content.buttons, [action = action](const AskResultContent::Button &button) {
                return button.action == action;
            });
        push->setVisible(shown);
    }
    for (qsizetype index = 0; index < content.buttons.size(); ++index) {
        const AskResultContent::Button &button = content.buttons[index];
        // For an action not met before, the map adds a null pointer, and the reference lets the
        // new button be stored in its place.
        QPushButton *&push = buttons[button.action];
        if (!push) {
            push = new QPushButton(buttonBox);
            push->setFont(MainPageTypography::regular14());
            push->setAutoDefault(false);
            // The write-back is the one prominent action.
            push->setDefault(button.action == AskResultContent::Action::apply);
            connect(push, &QPushButton::clicked, this,
                [this, action = button.action] { perform(action); });
        }
        push->setText(L10n::string(button.titleKey));
        push->setEnabled(button.enabled);
        // A button already in its place is not touched. If the row holds close and the state now
        // asks for copy, apply, close, copy goes to 0 and apply to 1, which leaves close at 2,
        // where it belongs. Hidden buttons stay in the row behind the shown ones.
        if (buttonRow->indexOf(push) != index) {
            buttonRow->removeWidget(push);
            buttonRow->insertWidget(int(index), push);
        }
        push->show();
    }
    // New texts change the buttons' widths, so the direction is chosen again after every update.
    layoutButtons();
}

// Puts the buttons in a row if their preferred widths and the gaps fit, and in a column otherwise.
// Three buttons of 100 need 300 + 2 × 10 = 320, so a view 352 wide gets a row and one 351 wide a
// column.
void AskResultView::layoutButtons()
{
    int needed = 0;
    int count = 0;
    for (const auto &entry : buttons) {
        // isVisibleTo also counts buttons while the panel itself is not on screen yet; isVisible
        // would be false for all of them then.
        if (entry.second->isVisibleTo(buttonBox)) {
            needed += entry.second->sizeHint().width();
            ++count;
        }
    }
    // The footer's left and right margins of 16 each are taken off the view's width.
    const int available = width() - 32;
    const bool fits = needed + 10 * std::max(count - 1, 0) <= available;
    buttonRow->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    buttonRow->setSpacing(fits ? 10 : 8);
    buttonRow->setAlignment(fits ? Qt::AlignVCenter : Qt::AlignLeading);
}

void AskResultView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the direction of the buttons without any change of the session.
    layoutButtons();
}

// Reads the session at the moment of the click, not the content last drawn, so a result that has
// gone meanwhile copies nothing.
void AskResultView::perform(AskResultContent::Action action)
{
    using Action = AskResultContent::Action;
    switch (action) {
    case Action::copy:
        if (const auto &result = session.result()) {
            // A write action copies its replacement text as it is; an answer copies the plain text
            // of its document, and nothing while that is missing.
            if (isWrite(result->action))
                copying->copy(result->replacementText);
            else if (const SafeMarkdownDocument *document = answerDocument->document())
                copying->copy(document->plainText());
        }
        return;
    case Action::copyMarkdown:
        if (const auto &result = session.result())
            copying->copy(result->markdown);
        return;
    case Action::copyQuestion:
        copying->copy(session.instruction());
        return;
    case Action::apply:
        Q_EMIT applyRequested(presentationID);
        return;
    case Action::retry:
        Q_EMIT retryRequested(presentationID);
        return;
    case Action::settings:
        Q_EMIT settingsRequested();
        return;
    case Action::close:
        Q_EMIT closeRequested();
        return;
    }
}

// Starts the alarm with the first preview and drops it as soon as something else is shown. A
// running alarm is kept, because renders come often and replacing it each time would start the
// interval over.
void AskResultView::updatePolling(const AskResultContent &content)
{
    const bool polls = content.outcome == AskResultContent::Outcome::preview;
    if (polls && !targetPoll)
        targetPoll
            = clock.wakeEvery(targetPollInterval, [this] { session.refreshTargetValidity(); });
    else if (!polls)
        targetPoll.reset();
}

} // namespace Quillo

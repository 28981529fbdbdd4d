/*
 * Builds the help page once, as a scrolling column of questions whose answers open and close
 * independently. A header's expandedChanged signal drives the visibility of its answer directly,
 * so no open state is kept in the view. Buttons only emit settingsRequested or feedbackRequested;
 * whoever owns the view does the navigation. A language change rewrites texts in place and
 * re-evaluates the notice, without rebuilding any rows.
 */
#include "Settings/SettingsWindow/HelpView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/DisclosureButton.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QPushButton *linkButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setMainPageForeground(*button, brandBlue());
    return button;
}

// The page under the questions. The text of a question runs to the question's edges, so the page
// draws the focus ring of the focused question around it, in the room between the rows.
class HelpPage final : public QWidget
{
public:
    // The ring lies outside the focused header's own rectangle, so the header's repaint would not
    // cover it. The page therefore repaints itself when focus enters, leaves or moves within it.
    // Either pointer may be null when focus comes from or goes to another application;
    // isAncestorOf then returns false.
    HelpPage()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (isAncestorOf(old) || isAncestorOf(now))
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The cast gives null both for no focus widget and for other controls, such as the link
        // buttons, so only question headers get this ring.
        const auto *focused = qobject_cast<const DisclosureButton *>(focusWidget());
        if (!focused)
            return;
        // The header's origin is mapped to page coordinates because it sits inside a row. A header
        // of 300 by 20 at (24, 100) gets a ring rectangle of 312 by 28 at (18, 96).
        QPainter painter(this);
        SidebarFocusAppearance::draw(painter, *focused,
            QRect(focused->mapTo(this, QPoint()), focused->size()).marginsAdded(ringOutset));
    }

private:
    // Must stay within the page's margins of 24 and spacing of 20, or the ring would be clipped or
    // run into neighbouring items.
    static constexpr QMargins ringOutset {6, 4, 6, 4};
};

} // namespace

HelpView::HelpView(QList<HelpQuestion> questions, QWidget *parent)
    : QWidget(parent), questions(std::move(questions))
{
    setFont(MainPageTypography::regular14());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*scroll);
    FocusedControlInView::keep(*scroll);
    auto *page = new HelpPage;
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);
    auto *title = showLocalized(
        makeLeadingPageText(QString(), MainPageTypography::semibold22(), false, Qt::AlignTop, page),
        u"help.title"_s, &QLabel::setText);
    title->setObjectName(u"help.title"_s);
    stack->addWidget(title);
    stack->addWidget(showLocalized(
        makeLeadingPageText(QString(), MainPageTypography::regular13(), true, Qt::AlignTop, page),
        u"help.subtitle"_s, &QLabel::setText));
    unavailableNotice = showLocalized(
        makeLeadingPageText(QString(), MainPageTypography::regular13(), true, Qt::AlignTop, page),
        u"help.unavailable"_s, &QLabel::setText);
    unavailableNotice->setObjectName(u"help.unavailable"_s);
    stack->addWidget(unavailableNotice);
    generalButton
        = showLocalized(new QPushButton(page), u"help.action.general"_s, &QAbstractButton::setText);
    generalButton->setObjectName(u"help.general"_s);
    connect(generalButton, &QPushButton::clicked, this,
        [this] { Q_EMIT settingsRequested(SettingsDestination::general); });
    stack->addWidget(generalButton, 0, Qt::AlignLeading);
    // The member is named explicitly because the parameter of the same name has been moved from.
    // Each question is followed by a divider, so the last one sets the feedback button apart.
    for (const HelpQuestion &question : this->questions) {
        stack->addWidget(makeQuestion(question, page));
        stack->addWidget(makeDivider(Qt::Horizontal, page));
    }
    auto *feedback = showLocalized(linkButton(page), u"help.feedback"_s, &QAbstractButton::setText);
    feedback->setObjectName(u"help.feedback"_s);
    connect(feedback, &QPushButton::clicked, this, &HelpView::feedbackRequested);
    stack->addWidget(feedback, 0, Qt::AlignLeading);
    stack->addStretch();
    // The page was made without a parent; the scroll area takes ownership here, once the page's
    // layout is in place.
    scroll->setWidget(page);
    layout->addWidget(scroll);

    // Whether any question has a text depends on the language, so the notice is worked out again
    // on each change.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &HelpView::showAvailability);
    showAvailability();
}

QWidget *HelpView::makeQuestion(const HelpQuestion &question, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *header = showLocalized(new DisclosureButton(MainPageTypography::semibold14(), row),
        question.questionKey(), &DisclosureButton::setTitle);
    header->setObjectName(question.identifier());

    auto *answer = new QWidget(row);
    auto *items = new QVBoxLayout(answer);
    items->setContentsMargins(0, 10, 0, 0);
    items->setSpacing(12);
    auto *text = showLocalized(
        makeLeadingPageText(QString(), MainPageTypography::regular14(), true, Qt::AlignTop, answer),
        question.answerKey(), &QLabel::setText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    items->addWidget(text);
    for (const SettingsDestination destination : question.destinations) {
        auto *action = showLocalized(
            linkButton(answer), helpActionKey(destination), &QAbstractButton::setText);
        // The destination is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(action, &QPushButton::clicked, this,
            [this, destination] { Q_EMIT settingsRequested(destination); });
        items->addWidget(action, 0, Qt::AlignLeading);
    }

    // Hidden explicitly, so that showing the window does not reveal the answer along with its
    // parent.
    answer->setVisible(false);
    connect(header, &DisclosureButton::expandedChanged, answer, &QWidget::setVisible);

    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header);
    stack->addWidget(answer);
    return row;
}

void HelpView::showAvailability()
{
    const bool unavailable = isUnavailable();
    unavailableNotice->setVisible(unavailable);
    generalButton->setVisible(unavailable);
}

bool HelpView::isUnavailable() const
{
    // A lookup that returns the key itself counts as a missing text. One translated question is
    // enough to keep the notice away; an empty list counts as unavailable, since none_of is true
    // for it.
    return std::ranges::none_of(questions, [](const HelpQuestion &question) {
        return L10n::string(question.questionKey()) != question.questionKey();
    });
}

} // namespace Quillo

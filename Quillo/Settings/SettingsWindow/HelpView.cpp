#include "Settings/SettingsWindow/HelpView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillo {

namespace {

QPushButton *linkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setMainPageForeground(*button, brandBlue());
    return button;
}

// The disclosure triangle and the question, which open and close the answer.
class DisclosureHeader final : public QAbstractButton
{
public:
    DisclosureHeader(const QString &question, QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(question);
        auto *label = makeLeadingPageText(
            question, MainPageTypography::semibold14(), false, Qt::AlignTop, this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addSpacing(triangleWidth);
        row->addWidget(label);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.rect = QStyle::visualRect(
            layoutDirection(), rect(), QRect(0, 0, triangleWidth, fontMetrics().height() + 2));
        const auto arrow = isChecked()             ? QStyle::PE_IndicatorArrowDown
            : layoutDirection() == Qt::RightToLeft ? QStyle::PE_IndicatorArrowLeft
                                                   : QStyle::PE_IndicatorArrowRight;
        style()->drawPrimitive(arrow, &option, &painter, this);
    }

private:
    static constexpr int triangleWidth = 18;
};

// The page under the questions. The text of a question runs to the question's edges, so the page
// draws the focus ring of the focused question around it, in the room between the rows.
class HelpPage final : public QWidget
{
public:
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
        const auto *focused = dynamic_cast<const DisclosureHeader *>(focusWidget());
        if (!focused)
            return;
        QPainter painter(this);
        SidebarFocusAppearance::draw(painter, *focused,
            QRect(focused->mapTo(this, QPoint()), focused->size()).marginsAdded(ringOutset));
    }

private:
    static constexpr QMargins ringOutset {6, 4, 6, 4};
};

} // namespace

HelpView::HelpView(QList<HelpQuestion> questions, QWidget *parent)
    : QWidget(parent), questions(std::move(questions))
{
    setFont(MainPageTypography::regular14());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &HelpView::build);
    build();
}

void HelpView::build()
{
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
    auto *title = makeLeadingPageText(
        L10n::string(u"help.title"), MainPageTypography::semibold22(), false, Qt::AlignTop, page);
    title->setObjectName(QStringLiteral("help.title"));
    stack->addWidget(title);
    stack->addWidget(makeLeadingPageText(
        L10n::string(u"help.subtitle"), MainPageTypography::regular13(), true, Qt::AlignTop, page));
    if (isUnavailable()) {
        auto *notice = makeLeadingPageText(L10n::string(u"help.unavailable"),
            MainPageTypography::regular13(), true, Qt::AlignTop, page);
        notice->setObjectName(QStringLiteral("help.unavailable"));
        stack->addWidget(notice);
        auto *general = new QPushButton(L10n::string(u"help.action.general"), page);
        general->setObjectName(QStringLiteral("help.general"));
        connect(general, &QPushButton::clicked, this,
            [this] { Q_EMIT settingsRequested(SettingsDestination::general); });
        stack->addWidget(general, 0, Qt::AlignLeading);
    }
    for (const HelpQuestion &question : questions) {
        stack->addWidget(makeQuestion(question, page));
        stack->addWidget(makeDivider(Qt::Horizontal, page));
    }
    auto *feedback = linkButton(L10n::string(u"help.feedback"), page);
    feedback->setObjectName(QStringLiteral("help.feedback"));
    connect(feedback, &QPushButton::clicked, this, &HelpView::feedbackRequested);
    stack->addWidget(feedback, 0, Qt::AlignLeading);
    stack->addStretch();
    scroll->setWidget(page);

    if (content)
        content->deleteLater();
    content = scroll;
    layout()->addWidget(scroll);
}

QWidget *HelpView::makeQuestion(const HelpQuestion &question, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *header = new DisclosureHeader(L10n::string(question.questionKey()), row);
    header->setObjectName(question.identifier());

    auto *answer = new QWidget(row);
    auto *items = new QVBoxLayout(answer);
    items->setContentsMargins(0, 10, 0, 0);
    items->setSpacing(12);
    auto *text = makeLeadingPageText(L10n::string(question.answerKey()),
        MainPageTypography::regular14(), true, Qt::AlignTop, answer);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    items->addWidget(text);
    for (const SettingsDestination destination : question.destinations) {
        auto *action = linkButton(L10n::string(helpActionKey(destination)), answer);
        connect(action, &QPushButton::clicked, this,
            [this, destination] { Q_EMIT settingsRequested(destination); });
        items->addWidget(action, 0, Qt::AlignLeading);
    }

    const bool open = expanded.contains(question.identifier());
    header->setChecked(open);
    answer->setVisible(open);
    connect(header, &QAbstractButton::toggled, this,
        [this, answer, identifier = question.identifier()](bool checked) {
            if (checked)
                expanded.insert(identifier);
            else
                expanded.erase(identifier);
            answer->setVisible(checked);
        });

    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header);
    stack->addWidget(answer);
    return row;
}

bool HelpView::isUnavailable() const
{
    return std::ranges::none_of(questions, [](const HelpQuestion &question) {
        return L10n::string(question.questionKey()) != question.questionKey();
    });
}

} // namespace Quillo

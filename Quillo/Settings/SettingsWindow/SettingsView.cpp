/*
 * Keeps a fixed sidebar beside a detail column whose scroll area is rebuilt for each category. The
 * chosen category lives in the presentation, not here: a sidebar click goes through selectCategory
 * into the presentation, and its categoryChanged signal comes back to showCategory, so a change
 * made elsewhere takes the same path. Scrolling to a destination is queued, so it works on
 * whichever scroll area is current when the event loop runs it. Signals from the model drive
 * message routing and the deletion sheet, and the language notifier rewrites titles in place
 * without rebuilding the pane.
 */
#include "Settings/SettingsWindow/SettingsView.h"

#include "App/AppModel.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/AccountDeletion/AccountDeletionSheet.h"
#include "Settings/SettingsPresentation.h"
#include "Settings/SettingsWindow/RememberedScrollPosition.h"
#include "Settings/SettingsWindow/SettingsPanes.h"
#include "Settings/SettingsWindow/SettingsSection.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int sidebarWidth = 156;

// Returns string literals with static storage, so callers own nothing. The switch has no default,
// which lets the compiler warn when a new category lacks a symbol.
const char16_t *symbolOf(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return u"slider.horizontal.3";
    case SettingsCategory::shortcuts:
        return u"keyboard";
    case SettingsCategory::audio:
        return u"speaker.wave.2";
    case SettingsCategory::ai:
        return u"sparkles";
    case SettingsCategory::account:
        return u"person.crop.circle";
    }
    // Reaching this point is undefined behaviour, so each category value needs a case above.
    Q_UNREACHABLE();
}

} // namespace

// The model, presentation, panes and clock are held by reference and must outlive the view.
SettingsView::SettingsView(AppModel &model, SettingsPresentation &presentation,
    const SettingsPanes &panes, Clock &clock, QWidget *parent)
    : QWidget(parent), model(model), presentation(presentation), panes(panes), clock(clock)
{
    setFont(MainPageTypography::regular14());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    row->addWidget(makeDivider(Qt::Vertical, this));
    // Needed before showCategory runs below, because that adds the scroll area to this column.
    detailColumn = new QVBoxLayout;
    detailColumn->setContentsMargins(0, 0, 0, 0);
    row->addLayout(detailColumn, 1);

    connect(
        &presentation, &SettingsPresentation::categoryChanged, this, &SettingsView::showCategory);
    connect(&presentation, &SettingsPresentation::navigationRevisionChanged, this,
        &SettingsView::scrollToDestination);
    connect(&model, &AppModel::settingsMessageChanged, this, &SettingsView::routeSettingsMessage);
    connect(&model.accountDeletion(), &AccountDeletionFlow::stateChanged, this,
        &SettingsView::presentDeletionSheet);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &SettingsView::localize);
    // No signal announces the category that was already chosen, so the first pane is built by a
    // direct call.
    showCategory();
}

QWidget *SettingsView::makeSidebar()
{
    sidebar = new RoundedPanel({.fill = QPalette::WindowText, .fillOpacity = 0.025f}, this);
    sidebar->setObjectName(u"settings.sidebar"_s);
    auto *list = new QVBoxLayout(sidebar);
    list->setContentsMargins(10, 24, 10, 10);
    list->setSpacing(4);
    for (const SettingsCategory category : sidebarCategories()) {
        auto *button = new SidebarToolButton(title(category),
            QString::fromUtf16(symbolOf(category)), std::nullopt, std::nullopt, sidebar);
        button->setObjectName(u"settings.category."_s + rawValue(category));
        // The category is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this,
            [this, category] { selectCategory(category); });
        list->addWidget(button);
        categoryButtons[category] = button;
    }
    list->addStretch();
    return sidebar;
}

// Takes the larger of 156 and the layout's size hint: a hint of 140 gives 156, a hint of 180 gives
// 180. Run it again after anything that can change the width of the buttons.
void SettingsView::fitSidebarWidth()
{
    sidebar->setFixedWidth(std::max(sidebarWidth, sidebar->layout()->sizeHint().width()));
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    model.refreshPermissions();
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    model.setShortcutRecording(false);
}

void SettingsView::selectCategory(SettingsCategory category)
{
    // Done before the presentation is asked, so recording ends even when the clicked category is
    // the one already shown.
    model.setShortcutRecording(false);
    presentation.select(category);
}

// Updates the sidebar selection, builds the new content, then swaps the scroll areas. It reads the
// category from the presentation, so it also works when called without a change.
void SettingsView::showCategory()
{
    const SettingsCategory category = presentation.category();
    for (const auto &[buttonCategory, button] : categoryButtons)
        button->setSelected(buttonCategory == category);
    fitSidebarWidth();

    // Starts without a parent; setWidget below hands it to the scroll area, and it is destroyed
    // together with that area. The heading inside it goes too, which is why both are held in a
    // QPointer.
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);
    heading = new QLabel(title(category), content);
    heading->setObjectName(u"settings.title"_s);
    heading->setFont(MainPageTypography::semibold22());
    // Keeps QLabel from detecting markup in a title and rendering it as rich text.
    heading->setTextFormat(Qt::PlainText);
    keepTextOnLeadingSide(*heading, Qt::AlignVCenter);
    stack->addWidget(heading);
    stack->addWidget(panes.make(category, content));
    stack->addStretch();

    // The old area may be the sender of what asked for this (the language popover's choice).
    if (scrollArea)
        retireWidget(*scrollArea);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(u"settings.detail."_s + rawValue(category));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*scrollArea);
    FocusedControlInView::keep(*scrollArea);
    scrollArea->setWidget(content);
    new RememberedScrollPosition(*scrollArea, presentation, category);
    detailColumn->addWidget(scrollArea);
    // A destination may have been set before this pane existed, so it is looked up again in the
    // new content.
    scrollToDestination();
}

// Does nothing without a destination. Otherwise the work is posted to the event loop, with this
// view as context, so the call is dropped if the view is destroyed first.
void SettingsView::scrollToDestination()
{
    const auto destination = presentation.destination();
    if (!destination)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, destination] {
            // Things may have moved on since the call was queued. If the destination was A and is
            // now B, the call queued for A stops here.
            if (presentation.destination() != destination || !scrollArea)
                return;
            QWidget *content = scrollArea->widget();
            QWidget *section = findSettingsSection(*content, *destination);
            // The current pane need not contain the section; the scroll position and focus then
            // stay as they are.
            if (!section)
                return;
            // Forces the pending layout to be computed now; without it the section of a newly
            // built pane could still report an old position. A section 340 pixels down the content
            // sets the scroll bar to 340, or to its maximum if that is smaller.
            content->layout()->activate();
            scrollArea->verticalScrollBar()->setValue(section->mapTo(content, QPoint()).y());
            focusSettingsSection(*section);
        },
        Qt::QueuedConnection);
}

// The destination follows the category shown at the moment the message changes. For categories
// other than audio and shortcuts the previous message destination is left untouched.
void SettingsView::routeSettingsMessage()
{
    switch (presentation.category()) {
    case SettingsCategory::audio:
        presentation.setMessageDestination(SettingsDestination::audio);
        break;
    case SettingsCategory::shortcuts:
        presentation.setMessageDestination(SettingsDestination::shortcuts);
        break;
    default:
        break;
    }
}

// Compares the wanted state with the sheet pointer, so moving from one non-idle state to another
// keeps the same sheet.
void SettingsView::presentDeletionSheet()
{
    const bool open
        = model.accountDeletion().state().kind() != QuilloAccountDeletionState::Kind::idle;
    if (open && !sheet) {
        sheet = new AccountDeletionSheet(model, clock, this);
        sheet->open();
    } else if (!open && sheet) {
        retireWidget(*sheet);
        // The pointer is not a QPointer, so it has to be cleared by hand; this also lets the next
        // deletion create a new sheet.
        sheet = nullptr;
    }
}

void SettingsView::localize()
{
    for (const auto &[category, button] : categoryButtons)
        button->setTitle(title(category));
    // New titles can be wider or narrower than the old ones, so the width is computed again after
    // they are set.
    fitSidebarWidth();
    // The pane shown follows the language on its own controls.
    if (heading)
        heading->setText(title(presentation.category()));
}

} // namespace Quillo

#include "MainWindow/HomePage/HomeView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "History/HistoryPage/HistoryRecordText.h"
#include "History/HistoryStore.h"
#include "Localization/L10n.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/LineLimitedText.h"
#include "Views/PageBlocks/MainPageCard.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Lays `section` out as a titled block of the page: a title on the leading side, wrapped only when
// the row's free width cannot hold it, and an optional link-like button in brand blue, above what
// the caller adds to the returned stack.
QVBoxLayout *titledSection(QWidget &section, const QString &title, QPushButton *link)
{
    auto *stack = new QVBoxLayout(&section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->addWidget(makeLeadingPageText(title, MainPageTypography::sectionTitle(), false,
                       Qt::AlignVCenter, &section),
        1);
    if (link) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(MainPageTypography::regular14());
        setMainPageForeground(*link, brandBlue());
        row->addWidget(link);
    }
    stack->addLayout(row);
    return stack;
}

// A readiness tile: the permission's symbol, title and detail (three lines high, an ellipsis
// ending a longer one), and whether it is granted.
class ReadinessItem final : public SubtleFillPanel
{
public:
    ReadinessItem(const HomeReadinessTile &tile, QWidget *parent) : SubtleFillPanel(parent)
    {
        setObjectName(u"home.readiness."_s
            + (tile.requirement == HomeReadinessRequirement::accessibility ? u"accessibility"_s
                                                                           : u"microphone"_s));
        setFixedHeight(144);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(9);
        auto *icon
            = new SymbolView(tile.icon, MainPageTypography::systemFont(15, QFont::Medium), this);
        icon->setFixedSize(18, 18);
        icon->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(makePageText(tile.title, MainPageTypography::sectionTitle(), false, this));
        auto *detail = new LineLimitedText(tile.detail, MainPageTypography::regular13(), 3, this);
        detail->setForegroundRole(QPalette::PlaceholderText);
        detail->setMinimumHeight(48);
        texts->addWidget(detail);
        texts->addStretch();
        row->addLayout(texts, 1);
        auto *status = new SymbolView(
            tile.ready ? u"checkmark.circle.fill"_s : u"exclamationmark.circle.fill"_s,
            MainPageTypography::systemFont(13), this);
        status->setObjectName(u"home.readiness.status"_s);
        status->setAccessibleName(
            L10n::string(tile.ready ? u"common.allowed" : u"common.required"));
        setMainPageForeground(*status, tile.ready ? brandGreen() : mainPageWarningColor());
        row->addWidget(status, 0, Qt::AlignTop);
    }
};

// One of the newest entries: its time beside its translation caption and its first two lines.
QWidget *recentHistoryRow(const HomeRecentRow &recent, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(u"home.recent.row"_s);
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *time = makePageText(recent.time, MainPageTypography::caption(), true, widget);
    time->setWordWrap(false);
    time->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    time->setFixedWidth(64);
    row->addWidget(time, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    if (recent.translationCaption) {
        auto *caption = makePageText(recent.translationCaption->title,
            MainPageTypography::caption(), !recent.translationFailed, widget);
        if (recent.translationFailed)
            setMainPageForeground(*caption, mainPageWarningColor());
        column->addWidget(caption);
    }
    column->addWidget(new HistoryRecordText(recent.text, recent.isRightToLeft, 2, false, widget));
    row->addLayout(column, 1);
    return widget;
}

} // namespace

HomeView::HomeView(
    AppModel &model, HistoryStore &historyStore, MainNavigationModel &navigation, QWidget *parent)
    : QScrollArea(parent), model(model), historyStore(historyStore), navigation(navigation)
{
    setObjectName(u"page.home"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    viewport()->setBackgroundRole(QPalette::Window);
    connect(&model, &AppModel::permissionsChanged, this, &HomeView::refresh);
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this, &HomeView::refresh);
    connectPreferenceChange(model, &DictationPreferences::shortcuts, this, &HomeView::refresh);
    connect(&historyStore, &HistoryStore::recordsChanged, this, &HomeView::refresh);
    connect(&historyStore, &HistoryStore::recordChanged, this, &HomeView::refresh);
    refresh();
}

void HomeView::refresh()
{
    const HomePageContent content = HomePageContent::make(
        {
            .accessibilityGranted = model.permissions().accessibilityGranted,
            .microphonePermission = model.permissions().microphone,
            .firstMissingRequirement = model.firstMissingRequirement(),
            .shortcuts = model.preferences().shortcuts,
            .pressAndHoldEnabled = model.pressAndHoldEnabled(),
            .askAnythingEnabled = model.askAnythingEnabled(),
            .records = historyStore.records(),
        },
        HistoryCalendar::current());
    const int scrolled = verticalScrollBar()->value();
    delete takeWidget();
    setWidget(makeContent(content));
    verticalScrollBar()->setValue(scrolled);
}

QWidget *HomeView::makeContent(const HomePageContent &content)
{
    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    QWidget *holder = column->parentWidget();
    column->addWidget(new MainPageHeader(content.title, content.instruction, holder));
    column->addWidget(makeStatusSection(content, holder));
    column->addWidget(makeShortcutsSection(content, holder));
    if (!content.recent.isEmpty())
        column->addWidget(makeRecentSection(content, holder));
    column->addStretch();
    return page;
}

QWidget *HomeView::makeStatusSection(const HomePageContent &content, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"home.status"_s);
    QVBoxLayout *stack = titledSection(*section, L10n::string(u"home.status.title"), nullptr);
    auto *card = new MainPageCard(section);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(16);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    for (const HomeReadinessTile &tile : content.tiles)
        tiles->addWidget(new ReadinessItem(tile, card));
    inside->addLayout(tiles);
    if (content.goToSettings) {
        auto *button = new QPushButton(L10n::string(u"home.go_to_settings"), card);
        button->setObjectName(u"home.go_to_settings"_s);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            u"QPushButton { background: %1; color: white; border: none;"
            " border-radius: 6px; padding: 6px 14px; }"_s.arg(brandBlue().name()));
        connect(button, &QPushButton::clicked, this,
            [this, destination = *content.goToSettings] { navigation.openSettings(destination); });
        inside->addWidget(button, 0, Qt::AlignLeading);
    }
    stack->addWidget(card);
    return section;
}

QWidget *HomeView::makeShortcutsSection(const HomePageContent &content, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"home.shortcuts"_s);
    auto *change = new QPushButton(L10n::string(u"home.shortcuts.change_settings"), section);
    change->setObjectName(u"home.shortcuts.change-settings"_s);
    connect(change, &QPushButton::clicked, this,
        [this] { navigation.openSettings(SettingsDestination::shortcuts); });
    QVBoxLayout *stack = titledSection(*section, L10n::string(u"home.shortcuts.title"), change);

    auto *card = new MainPageCard(section);
    auto *blocks = new QVBoxLayout(card);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(16);
    for (const HomeShortcutBlock &block : content.shortcutBlocks) {
        if (blocks->count() > 0)
            blocks->addWidget(makeDivider(Qt::Horizontal, card));
        auto *row = new QHBoxLayout;
        row->setSpacing(20);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(5);
        texts->addWidget(
            makePageText(block.title, MainPageTypography::sectionTitle(), false, card));
        texts->addWidget(makePageText(block.detail, MainPageTypography::body(), true, card));
        texts->addStretch();
        row->addLayout(texts, 1);
        auto *keys = new QVBoxLayout;
        keys->setSpacing(6);
        if (block.shortcuts.isEmpty())
            keys->addWidget(makePageText(
                L10n::string(u"shortcuts.unassigned"), MainPageTypography::body(), true, card));
        for (const GlobalShortcut &shortcut : block.shortcuts)
            keys->addWidget(new ShortcutKeyCaps(shortcut, card));
        keys->addStretch();
        auto *keyColumn = new QWidget(card);
        keyColumn->setFixedWidth(290);
        keyColumn->setLayout(keys);
        keys->setContentsMargins(0, 0, 0, 0);
        row->addWidget(keyColumn);
        blocks->addLayout(row);
    }
    stack->addWidget(card);

    auto *note = makePageText(
        L10n::string(u"shortcuts.fn_timing"), MainPageTypography::body(), true, section);
    note->setObjectName(u"home.shortcuts.footer"_s);
    stack->addWidget(note);
    return section;
}

QWidget *HomeView::makeRecentSection(const HomePageContent &content, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"home.recent"_s);
    auto *viewAll = new QPushButton(L10n::string(u"home.view_all"), section);
    viewAll->setObjectName(u"home.view_all"_s);
    connect(viewAll, &QPushButton::clicked, this,
        [this] { navigation.setSelection(MainSection::history); });
    QVBoxLayout *stack = titledSection(*section, L10n::string(u"home.recent_history"), viewAll);
    auto *card = new MainPageCard(section);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const HomeRecentRow &recent : content.recent) {
        if (recent.hasDivider) {
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(16, 0, 16, 0);
            inset->addWidget(makeDivider(Qt::Horizontal, card));
            rows->addLayout(inset);
        }
        rows->addWidget(recentHistoryRow(recent, card));
    }
    stack->addWidget(card);
    return section;
}

} // namespace Quillo

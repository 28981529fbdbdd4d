/*
 * Builds the scrolling home page once and then keeps it up to date. The constructor makes a header
 * and three sections, and the signals it connects lead to refresh(), which computes a whole new
 * HomePageContent. Header, tiles and visibility are set in place on every refresh, while the
 * shortcut blocks and recent rows are rebuilt only when they differ from `shown`, the content of
 * the previous refresh. Clicks go to the navigation model.
 */
#include "MainWindow/HomePage/HomeView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "History/HistoryPage/HistoryRecordText.h"
#include "History/HistoryStore.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LineLimitedText.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageCard.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

// A readiness tile: the permission's symbol, title and detail (three lines high, an ellipsis
// ending a longer one), and whether it is granted.
class HomeReadinessItem final : public SubtleFillPanel
{
public:
    // Icon, title and status stay empty until the first setTile(); the requirement given here only
    // decides the object name.
    HomeReadinessItem(HomeReadinessRequirement requirement, QWidget *parent)
        : SubtleFillPanel(parent)
        , icon(new SymbolView(QString(), MainPageTypography::systemFont(15, QFont::Medium), this))
        , title(makePageText(QString(), MainPageTypography::sectionTitle(), false, this))
        , detail(new LineLimitedText(QString(), MainPageTypography::regular13(), 3, this))
        , status(new SymbolView(QString(), MainPageTypography::systemFont(13), this))
    {
        setObjectName(u"home.readiness."_s
            + (requirement == HomeReadinessRequirement::accessibility ? u"accessibility"_s
                                                                      : u"microphone"_s));
        // A fixed height keeps the two tiles equal, whatever the length of their titles and
        // details.
        setFixedHeight(144);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(9);
        icon->setFixedSize(18, 18);
        icon->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(title);
        detail->setForegroundRole(QPalette::PlaceholderText);
        detail->setMinimumHeight(48);
        texts->addWidget(detail);
        texts->addStretch();
        row->addLayout(texts, 1);
        status->setObjectName(u"home.readiness.status"_s);
        row->addWidget(status, 0, Qt::AlignTop);
    }

    // Can be called any number of times, since it only replaces texts, symbols and colour. The
    // tile's own requirement is not compared with the one given to the constructor, so the caller
    // must pass the matching tile.
    void setTile(const HomeReadinessTile &tile)
    {
        icon->setName(tile.icon);
        title->setText(tile.title);
        detail->setText(tile.detail);
        detail->setAccessibleName(tile.detail);
        status->setName(tile.ready ? u"checkmark.circle.fill"_s : u"exclamationmark.circle.fill"_s);
        // The status is only a symbol and a colour on screen; this name puts the same answer into
        // words for assistive technology.
        status->setAccessibleName(
            L10n::string(tile.ready ? u"common.allowed" : u"common.required"));
        setMainPageForeground(*status, tile.ready ? brandGreen() : mainPageWarningColor());
    }

private:
    SymbolView *icon;
    QLabel *title;
    LineLimitedText *detail;
    SymbolView *status;
};

namespace {

// `card` without its widgets and layout, in a new column of its own.
QVBoxLayout *emptiedColumn(QWidget &card)
{
    // Deleting a layout leaves its widgets in place, so they are retired separately. Direct
    // children are enough, as deeper widgets belong to them.
    for (QWidget *child : card.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        retireWidget(*child);
    // A widget accepts a new layout only once its old one is gone. On the first call there is
    // none, and deleting null does nothing.
    delete card.layout();
    return new QVBoxLayout(&card);
}

// Lays `section` out as a titled block of the page: the title of `titleKey` on the leading side,
// wrapped only when the row's free width cannot hold it, and an optional link-like button in brand
// blue, above what the caller adds to the returned stack.
QVBoxLayout *titledSection(QWidget &section, const QString &titleKey, QPushButton *link)
{
    auto *stack = new QVBoxLayout(&section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *row = new QHBoxLayout;
    // The stretch of 1 gives the title the row's free width and so pushes the link to the trailing
    // end.
    row->addWidget(showLocalized(makeLeadingPageText(QString(), MainPageTypography::sectionTitle(),
                                     false, Qt::AlignVCenter, &section),
                       titleKey, &QLabel::setText),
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

// One of the newest entries: its time beside its translation caption and its first two lines.
QWidget *recentHistoryRow(const HomeRecentRow &recent, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(u"home.recent.row"_s);
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *time = makePageText(recent.time, MainPageTypography::caption(), true, widget);
    // The time stays on one line in a column of fixed width, so the texts of successive rows start
    // at the same position.
    time->setWordWrap(false);
    time->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    time->setFixedWidth(64);
    row->addWidget(time, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    // A row without a translation gets no caption widget, and its text moves up to the top.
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

// The sections must exist before refresh() runs at the end, because it uses the header, the tiles,
// the button and both cards without null checks. The same slot serves each signal: whatever
// changed, the whole content is computed again and compared.
HomeView::HomeView(
    AppModel &model, HistoryStore &historyStore, MainNavigationModel &navigation, QWidget *parent)
    : QScrollArea(parent), model(model), historyStore(historyStore), navigation(navigation)
{
    setObjectName(u"page.home"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    FocusedControlInView::keep(*this);
    viewport()->setBackgroundRole(QPalette::Window);

    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    QWidget *holder = column->parentWidget();
    header = new MainPageHeader(QString(), QString(), holder);
    column->addWidget(header);
    column->addWidget(makeStatusSection(holder));
    column->addWidget(makeShortcutsSection(holder));
    column->addWidget(makeRecentSection(holder));
    column->addStretch();
    setWidget(page);

    connect(&model, &AppModel::permissionsChanged, this, &HomeView::refresh);
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this, &HomeView::refresh);
    connectPreferenceChange(model, &DictationPreferences::shortcuts, this, &HomeView::refresh);
    connect(&historyStore, &HistoryStore::recordsChanged, this, &HomeView::refresh);
    connect(&historyStore, &HistoryStore::recordChanged, this, &HomeView::refresh);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &HomeView::refresh);
    refresh();
}

void HomeView::refresh()
{
    // The time formats are made once for the zone, the locale and the day they write for.
    const HistoryCalendar calendar = HistoryCalendar::current(historyStore.clock());
    // The formats are kept between refreshes and replaced when the calendar no longer matches, for
    // example on the first refresh after midnight.
    if (!recentTimes || !recentTimes->writesFor(calendar))
        recentTimes = std::make_unique<HistoryCalendarTexts>(calendar);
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
        *recentTimes);
    header->setTitle(content.title);
    header->setSubtitle(content.instruction);
    // Tiles and their content are paired by position, so makeStatusSection() must create them in
    // the order in which HomePageContent::make() lists them.
    for (qsizetype index = 0; index < tiles.size() && index < content.tiles.size(); ++index)
        tiles[index]->setTile(content.tiles[index]);
    goToSettings->setVisible(content.goToSettings.has_value());
    // `shown` starts out empty, so comparing alone would skip the first build if there were no
    // blocks; the missing layout forces it.
    if (content.shortcutBlocks != shown.shortcutBlocks || !shortcutsCard->layout())
        showShortcutBlocks(content.shortcutBlocks);
    recentSection->setVisible(!content.recent.isEmpty());
    // Rows compare their record by pointer, so a record replaced by a new object rebuilds the rows
    // even if its text is the same. When the last record goes, the empty list differs too and the
    // old rows are cleared from the hidden section.
    if (content.recent != shown.recent)
        showRecentRows(content.recent);
    // Stored last, as the comparisons above need the previous content. The settings button also
    // reads its destination from here.
    shown = content;
}

QWidget *HomeView::makeStatusSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"home.status"_s);
    QVBoxLayout *stack = titledSection(*section, u"home.status.title"_s, nullptr);
    auto *card = new MainPageCard(section);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // This order has to match the tiles in HomePageContent::make(), since refresh() fills them by
    // index.
    for (const auto requirement :
        {HomeReadinessRequirement::accessibility, HomeReadinessRequirement::microphone}) {
        tiles.append(new HomeReadinessItem(requirement, card));
        row->addWidget(tiles.back());
    }
    inside->addLayout(row);
    goToSettings = new QPushButton(card);
    goToSettings->setObjectName(u"home.go_to_settings"_s);
    showLocalized(goToSettings, u"home.go_to_settings"_s, &QAbstractButton::setText);
    goToSettings->setCursor(Qt::PointingHandCursor);
    goToSettings->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none;"
        " border-radius: 6px; padding: 6px 14px; }"_s.arg(brandBlue().name()));
    // Looks up the destination at the time of the click, so it follows the latest refresh, and
    // does nothing when there is none.
    connect(goToSettings, &QPushButton::clicked, this, [this] {
        if (shown.goToSettings)
            navigation.openSettings(*shown.goToSettings);
    });
    inside->addWidget(goToSettings, 0, Qt::AlignLeading);
    stack->addWidget(card);
    return section;
}

QWidget *HomeView::makeShortcutsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"home.shortcuts"_s);
    // Made before the heading, because titledSection() styles the button and places it in the
    // title row.
    auto *change = new QPushButton(section);
    change->setObjectName(u"home.shortcuts.change-settings"_s);
    showLocalized(change, u"home.shortcuts.change_settings"_s, &QAbstractButton::setText);
    connect(change, &QPushButton::clicked, this,
        [this] { navigation.openSettings(SettingsDestination::shortcuts); });
    QVBoxLayout *stack = titledSection(*section, u"home.shortcuts.title"_s, change);
    // Left without a layout here; the first refresh() sees that and fills the card.
    shortcutsCard = new MainPageCard(section);
    stack->addWidget(shortcutsCard);
    auto *note = showLocalized(makePageText(QString(), MainPageTypography::body(), true, section),
        u"shortcuts.fn_timing"_s, &QLabel::setText);
    note->setObjectName(u"home.shortcuts.footer"_s);
    stack->addWidget(note);
    return section;
}

void HomeView::showShortcutBlocks(const QList<HomeShortcutBlock> &content)
{
    // Texts and key caps only, none of which takes the focus: they are made anew.
    QWidget *card = shortcutsCard;
    QVBoxLayout *blocks = emptiedColumn(*card);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(16);
    for (const HomeShortcutBlock &block : content) {
        // The column is new, so its count is 0 only for the first block. Two blocks thus give
        // three entries: block, divider, block.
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
        // An action without shortcuts shows a text in place of key caps, so its key column is
        // never blank.
        if (block.shortcuts.isEmpty())
            keys->addWidget(makePageText(
                L10n::string(u"shortcuts.unassigned"), MainPageTypography::body(), true, card));
        for (const GlobalShortcut &shortcut : block.shortcuts)
            keys->addWidget(new ShortcutKeyCaps(shortcut, card));
        keys->addStretch();
        auto *keyColumn = new QWidget(card);
        // The same width in each block lines the key caps up across the card, whatever the length
        // of the texts beside them.
        keyColumn->setFixedWidth(290);
        // Setting the layout also moves the key caps from the card to this column widget, so
        // emptiedColumn() later finds them through it.
        keyColumn->setLayout(keys);
        keys->setContentsMargins(0, 0, 0, 0);
        row->addWidget(keyColumn);
        blocks->addLayout(row);
    }
}

QWidget *HomeView::makeRecentSection(QWidget *parent)
{
    // Kept as a member because refresh() hides the whole section, heading and link included, while
    // there are no records.
    recentSection = new QWidget(parent);
    recentSection->setObjectName(u"home.recent"_s);
    auto *viewAll = new QPushButton(recentSection);
    viewAll->setObjectName(u"home.view_all"_s);
    showLocalized(viewAll, u"home.view_all"_s, &QAbstractButton::setText);
    connect(viewAll, &QPushButton::clicked, this,
        [this] { navigation.setSelection(MainSection::history); });
    QVBoxLayout *stack = titledSection(*recentSection, u"home.recent_history"_s, viewAll);
    recentCard = new MainPageCard(recentSection);
    stack->addWidget(recentCard);
    return recentSection;
}

void HomeView::showRecentRows(const QList<HomeRecentRow> &content)
{
    // Rows take no focus: they are made anew.
    QWidget *card = recentCard;
    QVBoxLayout *rows = emptiedColumn(*card);
    // The card adds no margins because each row brings its own 16 pixels.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const HomeRecentRow &recent : content) {
        if (recent.hasDivider) {
            auto *inset = new QHBoxLayout;
            // Insets the line by the same 16 pixels as the rows' contents, so it starts and ends
            // level with them.
            inset->setContentsMargins(16, 0, 16, 0);
            inset->addWidget(makeDivider(Qt::Horizontal, card));
            rows->addLayout(inset);
        }
        rows->addWidget(recentHistoryRow(recent, card));
    }
}

} // namespace Quillo

/*
 * Builds the page's widgets once, then redraws them from the store's current values. Store signals
 * ask nextRefresh for a later redraw, while typing in the search field and a change of interface
 * language call refresh() directly. refresh() has HistoryPageContent::make derive the whole page
 * from the store's values and the search text, then hands each part to its widget. User actions
 * run the other way, as commands to the store, and their effect appears once the store signals a
 * change.
 */
#include "History/HistoryPage/HistoryView.h"

#include "History/HistoryPage/HistoryBannerButton.h"
#include "History/HistoryPage/HistoryListView.h"
#include "History/HistoryStore.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Keeps the colour of the widget's text and lowers only its opacity to 30%, so symbols look faint
// on a light or a dark background alike.
QColor tertiary(const QWidget &widget)
{
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(0.3f);
    return colour;
}

} // namespace

// The order matters: refresh() uses the search field, the clear button, the empty state's labels,
// the list and clearAction without null checks, so all of them are made before its first call and
// before any signal that leads to it is connected.
HistoryView::HistoryView(HistoryStore &store, QWidget *parent)
    : QWidget(parent)
    , store(store)
    , liveStore(&store)
    , header(showLocalized(new MainPageHeader(QString(), QString(), this), u"history.title"_s,
          &MainPageHeader::setTitle))
    , moreButton(new QToolButton(this))
    , errorLine(new QuilloTextLabel(QString(), u"exclamationmark.triangle.fill"_s,
          MainPageTypography::regular11(), MainPageTypography::systemFont(10), this))
    , banner(new HistoryBannerButton(this))
    , body(new QStackedWidget(this))
{
    setObjectName(u"page.history"_s);
    QVBoxLayout *column = makeMainPageColumn(*this);

    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(header, 1, Qt::AlignTop);
    moreButton->setObjectName(u"history.clear.menu"_s);
    showLocalized(moreButton, u"history.clear.action"_s, &QWidget::setAccessibleName);
    moreButton->setAutoRaise(true);
    moreButton->setFixedSize(28, 24);
    moreButton->setIcon(SymbolImage::icon(u"ellipsis", palette().color(QPalette::WindowText),
        MainPageTypography::systemFont(13), locale()));
    // The button has no action of its own, so a click opens the menu at once.
    moreButton->setPopupMode(QToolButton::InstantPopup);
    // Qt draws an arrow on a tool button that has a menu; hiding it leaves the small button to the
    // ellipsis.
    moreButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    auto *menu = new QMenu(moreButton);
    clearAction
        = showLocalized(menu->addAction(QString()), u"history.clear.action"_s, &QAction::setText);
    clearAction->setObjectName(u"history.clear.action"_s);
    connect(clearAction, &QAction::triggered, this, &HistoryView::confirmClearAll);
    // setMenu() does not take ownership; the menu is deleted with the button because the button is
    // its parent.
    moreButton->setMenu(menu);
    headerRow->addWidget(moreButton, 0, Qt::AlignTop);
    column->addLayout(headerRow);

    errorLine->setObjectName(u"history.error"_s);
    setMainPageForeground(*errorLine, mainPageWarningColor());
    column->addWidget(errorLine);

    // A layout of its own sets the gap between banner and search field to 12, independent of the
    // column's spacing.
    auto *bannerAndSearch = new QVBoxLayout;
    bannerAndSearch->setSpacing(12);
    connect(banner, &QAbstractButton::clicked, this, &HistoryView::settingsRequested);
    bannerAndSearch->addWidget(banner);
    bannerAndSearch->addWidget(makeSearchField());
    column->addLayout(bannerAndSearch);

    // Made after the search field, which Tab visits first.
    list = new HistoryListView(this);
    showLocalized(list, u"history.title"_s, &QWidget::setAccessibleName);

    // The order fixes the indices refresh() switches between: 0 is the empty state, 1 the list.
    body->addWidget(makeEmptyState());
    body->addWidget(list);
    column->addWidget(body, 1);
    connect(list, &HistoryListView::actionTriggered, this,
        [this](const std::shared_ptr<TranscriptionRecord> &record, HistoryRecordAction action) {
            // Play and pause share one toggle, guarded by comparing "playing or loading" with
            // "pause was chosen". Pause on a playing record gives true == true and toggles; pause
            // on one that has ended gives false == true and is dropped. The lambda writes
            // this->store because the bare name would mean the constructor's parameter, which it
            // does not capture.
            switch (action) {
            case HistoryRecordAction::copy:
                break;
            case HistoryRecordAction::play:
            case HistoryRecordAction::pause:
                // A stale button or menu item (shown before the playback started or ended) does
                // nothing: pausing never starts a recording again, nor playing stops it.
                if ((this->store.playingRecordID() == record->id
                        || this->store.loadingRecordID() == record->id)
                    == (action == HistoryRecordAction::pause))
                    this->store.togglePlayback(*record);
                break;
            case HistoryRecordAction::retry:
                this->store.retryRecord(record);
                break;
            case HistoryRecordAction::remove:
                this->store.deleteRecord(*record);
                break;
            }
        });

    // A braced list needs one element type, so a signal can join this loop only if its signature
    // matches the others.
    for (const auto signal : {&HistoryStore::recordsChanged, &HistoryStore::errorMessageChanged,
             &HistoryStore::retentionChanged, &HistoryStore::loadedRetentionChanged,
             &HistoryStore::loadedRecordsChanged, &HistoryStore::playingRecordIDChanged,
             &HistoryStore::loadingRecordIDChanged})
        connect(&store, signal, this, [this] { nextRefresh.schedule(); });
    connect(&store, &HistoryStore::recordChanged, this, [this] { nextRefresh.schedule(); });
    // The count, banner and empty state texts are derived in refresh(), so a new language needs a
    // full redraw.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &HistoryView::refresh);
    // Shows what the store already holds, before the load requested below brings anything new.
    refresh();

    if (store.isCloudBacked())
        store.refresh();
    else
        store.reload();
}

// When QWidget's destructor hides a visible page, the hideEvent() override of this class can no
// longer run, so loading is stopped here too. It goes through liveStore, which is null once the
// store is destroyed, where the plain reference would dangle.
HistoryView::~HistoryView()
{
    if (liveStore)
        liveStore->stopLoadingPlayback();
}

void HistoryView::hideEvent(QHideEvent *event)
{
    // A minimized window is not left.
    if (!event->spontaneous())
        store.stopLoadingPlayback();
    QWidget::hideEvent(event);
}

QWidget *HistoryView::makeSearchField()
{
    auto *field = new SubtleFillPanel(this);
    field->setFixedHeight(36);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto *magnifier
        = new SymbolView(u"magnifyingglass"_s, MainPageTypography::systemFont(13), field);
    QPalette faint = magnifier->palette();
    faint.setColor(QPalette::WindowText, tertiary(*this));
    magnifier->setPalette(faint);
    row->addWidget(magnifier, 0, Qt::AlignVCenter);
    search = new QLineEdit(field);
    search->setObjectName(u"history.search"_s);
    search->setFrame(false);
    search->setFont(MainPageTypography::regular14());
    showLocalizedPlaceholder(search, u"history.search.placeholder"_s);
    search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // With a transparent base the field shows the rounded panel behind it instead of its own
    // background.
    QPalette clear = search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    search->setPalette(clear);
    // textChanged also fires for changes made in code, so setSearchText() and the clear button
    // redraw the page through this one connection.
    connect(search, &QLineEdit::textChanged, this, &HistoryView::refresh);
    row->addWidget(search, 1);
    clearSearch = new QToolButton(field);
    clearSearch->setObjectName(u"history.search.clear"_s);
    showLocalized(clearSearch, u"history.search.clear"_s, &QWidget::setAccessibleName);
    clearSearch->setAutoRaise(true);
    clearSearch->setIcon(SymbolImage::icon(
        u"xmark.circle.fill", tertiary(*this), MainPageTypography::systemFont(13), locale()));
    connect(clearSearch, &QToolButton::clicked, search, &QLineEdit::clear);
    row->addWidget(clearSearch, 0, Qt::AlignVCenter);
    return field;
}

// The symbol and both labels start empty; refresh() fills them whenever the content has an empty
// state. The stretches above and below keep them vertically centred.
QWidget *HistoryView::makeEmptyState()
{
    auto *state = new QWidget(this);
    state->setObjectName(u"history.empty"_s);
    auto *stack = new QVBoxLayout(state);
    stack->setSpacing(12);
    stack->addStretch();
    emptySymbol
        = new SymbolView(QString(), MainPageTypography::systemFont(30, QFont::Light), state);
    QPalette faint = emptySymbol->palette();
    faint.setColor(QPalette::WindowText, tertiary(*this));
    emptySymbol->setPalette(faint);
    stack->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    emptyTitle = new QLabel(state);
    emptyTitle->setObjectName(u"history.empty.title"_s);
    emptyTitle->setFont(MainPageTypography::semibold17());
    emptyTitle->setAlignment(Qt::AlignHCenter);
    stack->addWidget(emptyTitle);
    emptyMessage = new QLabel(state);
    emptyMessage->setObjectName(u"history.empty.message"_s);
    emptyMessage->setFont(MainPageTypography::regular13());
    emptyMessage->setForegroundRole(QPalette::PlaceholderText);
    emptyMessage->setAlignment(Qt::AlignHCenter);
    emptyMessage->setWordWrap(true);
    stack->addWidget(emptyMessage);
    stack->addStretch();
    return state;
}

QString HistoryView::searchText() const
{
    return search->text();
}

// Setting the text already there emits no textChanged, so nothing is redrawn.
void HistoryView::setSearchText(const QString &text)
{
    search->setText(text);
}

// Leaves the page untouched itself: the rows go when the store signals its change.
void HistoryView::confirmClearAll()
{
    const bool confirmed = ConfirmationAlert::ask(this, [] {
        return ConfirmationAlert::Question {L10n::string(u"history.clear.confirmation_title"),
            L10n::string(u"history.clear.irreversible"), L10n::string(u"history.clear.action"),
            L10n::string(u"common.cancel")};
    });
    if (confirmed)
        store.clearAll();
}

void HistoryView::refresh()
{
    // Reported on every redraw, including those that did not come through schedule().
    nextRefresh.refreshed();
    // One calendar serves both the derivation and the list, so day sections and row times rest on
    // the same zone and locale.
    const HistoryCalendar calendar = HistoryCalendar::current(store.clock());
    const HistoryPageContent content = HistoryPageContent::make(
        {
            .records = store.records(),
            .errorMessage = store.errorMessage(),
            .retention = store.retention(),
            .hasLoadedRetention = store.hasLoadedRetention(),
            .hasLoadedRecords = store.hasLoadedRecords(),
            .isCloudBacked = store.isCloudBacked(),
            .playback = {store.playingRecordID(), store.loadingRecordID()},
            .searchText = search->text(),
        },
        calendar);
    header->setSubtitle(content.countText);
    clearAction->setEnabled(content.canClear);
    errorLine->setVisible(content.errorMessage.has_value());
    // Without an error the title is emptied, so the hidden line keeps no old message.
    errorLine->setTitle(content.errorMessage.value_or(QString()));
    banner->setBanner(content.banner);
    clearSearch->setVisible(content.showsSearchClear);
    if (content.emptyState) {
        emptySymbol->setName(content.emptyState->symbol);
        emptyTitle->setText(content.emptyState->title);
        emptyMessage->setText(content.emptyState->message);
        // The list is emptied even though it is about to be hidden, so it holds no rows of an
        // earlier state.
        list->setSections({}, calendar);
        body->setCurrentIndex(0);
    } else {
        list->setSections(content.sections, calendar);
        body->setCurrentIndex(1);
    }
}

} // namespace Quillo

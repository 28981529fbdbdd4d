/*
 * Builds the vocabulary page and carries out its add, edit, clear, import and export actions
 * through the store. Input and store signals lead to `refresh`, which derives one content value
 * from the store and the page's own fields and hands it to the widgets. A sent addition or edit is
 * remembered as pending until a new store revision settles it or a store error drops it. An import
 * passes from preparation to preview sheet to summary, while an export is encoded here and written
 * on a worker. The widgets must exist before the first `refresh`, which uses them unchecked.
 */
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Platform/PrivacySettingsOpening.h"
#include "Support/Clock.h"
#include "Support/WorkerTask.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Vocabulary/PersonalVocabularyContacts.h"
#include "Vocabulary/PersonalVocabularyImportFile.h"
#include "Vocabulary/PersonalVocabularyRules.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"
#include "Vocabulary/VocabularyPage/VocabularyAddCard.h"
#include "Vocabulary/VocabularyPage/VocabularyExportFile.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"
#include "Vocabulary/VocabularyPage/VocabularyPageLabel.h"
#include "Vocabulary/VocabularyPage/VocabularyTermList.h"
#include "Vocabulary/VocabularyPage/VocabularyUsageCard.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const QColor systemRed(255, 59, 48);
const QColor systemGreen(52, 199, 89);

// A script the font lacks (Devanagari) is drawn from another font, whose line leaves its marks
// above the headline at its top and room for marks below: the style centres that line, which
// brings the label against the button's top edge. The button grows by the room the line leaves
// below the label beyond what it leaves above, which the centred line shares out.
QString transferMenuStyleSheet(const QString &label, const QFont &font)
{
    // The laid-out line reports the ascent and descent of the fonts really used, substitutes
    // included, where the metrics of `font` would describe that font alone.
    QTextLayout layout(label, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QPainterPath ink;
    // The baseline lies at 0 and y grows downwards, so the top of the ink is negative. With ascent
    // 15, ink top -10, descent 9 and ink bottom 0, 5 px are free above and 9 below; the difference
    // of 4 raises the top padding from 3 to 7.
    ink.addText(0, 0, font, label);
    const qreal above = line.ascent() + ink.boundingRect().top();
    const qreal below = line.descent() - ink.boundingRect().bottom();
    // A label with more room above than below yields a negative difference, which becomes 0 and
    // keeps the usual 3 px.
    const int lower = std::max(0, int(std::lround(below - above)));
    return u"QToolButton { padding: %1px 8px 3px 8px; } "
           u"QToolButton::menu-indicator { image: none; }"_s.arg(3 + lower);
}

// `title` and the items' texts are localization keys.
QToolButton *makeTransferMenu(const QString &title, const QString &symbol,
    const QList<std::pair<QString, std::function<void()>>> &items, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFont(MainPageTypography::medium14());
    button->setIcon(SymbolImage::icon(symbol, parent->palette().color(QPalette::WindowText),
        MainPageTypography::systemFont(13), parent->locale()));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    // The padding is measured from the title, so both are set together: another language may bring
    // another script.
    const auto showTitle = [button, title] {
        button->setText(L10n::string(title));
        button->setStyleSheet(transferMenuStyleSheet(button->text(), button->font()));
    };
    showTitle();
    QObject::connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange,
        button, showTitle);
    // `setMenu` does not take ownership, so the menu is made a child of the button and goes with
    // it.
    auto *menu = new QMenu(button);
    for (const auto &[text, action] : items)
        QObject::connect(showLocalized(menu->addAction(QString()), text, &QAction::setText),
            &QAction::triggered, button, action);
    button->setMenu(menu);
    return button;
}

} // namespace

PersonalVocabularyView::PersonalVocabularyView(const Services &services, QWidget *parent)
    : QWidget(parent)
    , store(services.store)
    , contacts(services.contacts)
    , privacySettings(services.privacySettings)
    , clock(services.clock)
{
    setObjectName(u"vocabulary.page"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*scroll);
    FocusedControlInView::keep(*scroll);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);

    QVBoxLayout *column = makeMainPageColumn(*content);
    QWidget *holder = column->parentWidget();
    column->addWidget(makeHeaderRow(holder));
    column->addWidget(makeTransferStatus(holder));
    usageCard = new VocabularyUsageCard(holder);
    column->addWidget(usageCard);
    addCard = new VocabularyAddCard(holder);
    // Typing changes whether the term can be added, so the content is derived anew on each change
    // of the text.
    connect(addCard, &VocabularyAddCard::textChanged, this, &PersonalVocabularyView::refresh);
    connect(addCard, &VocabularyAddCard::submitted, this, &PersonalVocabularyView::submitNewTerm);
    connect(addCard, &VocabularyAddCard::retryRequested, this, [this] { store.refresh(); });
    connect(addCard, &VocabularyAddCard::errorDismissed, this, [this] { store.clearError(); });
    column->addWidget(addCard);
    column->addWidget(makeTermList(holder));
    column->addStretch();

    // Asked before the page follows the store, so that the rows are made once, for a store that
    // refreshes.
    store.refresh();
    // Changes in the store go through `nextRefresh`, while the page's own input calls `refresh`
    // directly and so takes effect at once.
    for (const auto signal :
        {&PersonalVocabularyStore::itemsChanged, &PersonalVocabularyStore::isRefreshingChanged,
            &PersonalVocabularyStore::isMutatingChanged,
            &PersonalVocabularyStore::isUsingCacheChanged,
            &PersonalVocabularyStore::hasLoadedChanged, &PersonalVocabularyStore::errorChanged})
        connect(&store, signal, this, [this] { nextRefresh.schedule(); });
    // A new revision is taken as the answer to a pending addition or edit; `handleRevisionChange`
    // settles both.
    connect(&store, &PersonalVocabularyStore::revisionChanged, this,
        &PersonalVocabularyView::handleRevisionChange);
    // `errorChanged` has two receivers: the loop above has the banner redrawn, and this one drops
    // what was pending.
    connect(&store, &PersonalVocabularyStore::errorChanged, this,
        &PersonalVocabularyView::handleStoreErrorChange);
    // Import candidates are prepared against the items of a loaded store, so once it no longer
    // counts as loaded, both the preparation and an open preview are given up.
    connect(&store, &PersonalVocabularyStore::hasLoadedChanged, this, [this] {
        if (!store.hasLoaded())
            resetImportPreparation();
    });
    connect(&preparation, &VocabularyImportPreparation::isPreparingChanged, this,
        &PersonalVocabularyView::refresh);
    connect(&preparation, &VocabularyImportPreparation::previewReady, this,
        &PersonalVocabularyView::presentImportSheet);
    connect(&preparation, &VocabularyImportPreparation::failed, this,
        &PersonalVocabularyView::showTransferError);
    // What the page says of the store is in the interface language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &PersonalVocabularyView::refresh);
    // Most widgets were made without text or visibility of their own, and the store may have
    // signalled before the connections above existed, so the page is filled once here.
    refresh();
}

PersonalVocabularyView::~PersonalVocabularyView() = default;

PersonalVocabularyImportPreviewView *PersonalVocabularyView::importSheet() const
{
    // Null while no preview is open, since `closeImportSheet` clears the pointer.
    return sheet;
}

QWidget *PersonalVocabularyView::makeHeaderRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto *header = new MainPageHeader(QString(), QString(), row);
    showLocalized(header, u"vocabulary.title"_s, &MainPageHeader::setTitle);
    showLocalized(header, u"vocabulary.subtitle"_s, &MainPageHeader::setSubtitle);
    // The stretch gives the header the width the controls leave free.
    layout->addWidget(header, 1, Qt::AlignTop);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    preparingIndicator = new ActivityIndicator(16, row);
    // The indicator shows no text, so its accessible name is what tells a screen reader that an
    // import is being prepared.
    showLocalized(
        preparingIndicator, u"vocabulary.import.preparing"_s, &QWidget::setAccessibleName);
    controls->addWidget(preparingIndicator);
    importMenu = makeTransferMenu(u"vocabulary.import.action"_s, u"square.and.arrow.down"_s,
        {{u"vocabulary.import.file"_s, [this] { beginFileImport(); }},
            {u"vocabulary.import.contacts"_s, [this] { beginContactsImport(); }}},
        row);
    importMenu->setObjectName(u"vocabulary.import.menu"_s);
    controls->addWidget(importMenu);
    exportMenu = makeTransferMenu(u"vocabulary.export.action"_s, u"square.and.arrow.up"_s,
        {{u"vocabulary.export.csv"_s,
             [this] { startExport(PersonalVocabularyTransferFormat::csv); }},
            {u"vocabulary.export.txt"_s,
                [this] { startExport(PersonalVocabularyTransferFormat::txt); }}},
        row);
    exportMenu->setObjectName(u"vocabulary.export.menu"_s);
    controls->addWidget(exportMenu);
    layout->addLayout(controls);
    layout->setAlignment(controls, Qt::AlignTop);
    return row;
}

QWidget *PersonalVocabularyView::makeTransferStatus(QWidget *parent)
{
    // Made empty: `refresh` sets the icon, message and colour, and shows the panel only while
    // there is an outcome to report.
    transferStatus = new SubtleFillPanel(parent, 12);
    transferStatus->setObjectName(u"vocabulary.transfer.status"_s);
    auto *row = new QHBoxLayout(transferStatus);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    transferIcon = new SymbolView(QString(), MainPageTypography::systemFont(13), transferStatus);
    row->addWidget(transferIcon, 0, Qt::AlignTop);
    transferMessage
        = makeVocabularyPageLabel(QString(), MainPageTypography::regular13(), true, transferStatus);
    transferMessage->setObjectName(u"vocabulary.transfer.message"_s);
    row->addWidget(transferMessage, 1);
    auto *dismiss = showLocalized(
        new QPushButton(transferStatus), u"vocabulary.error.dismiss"_s, &QAbstractButton::setText);
    dismiss->setFont(MainPageTypography::medium13());
    stylePlainButton(*dismiss, brandBlue());
    connect(dismiss, &QPushButton::clicked, this, [this] { setTransfer(std::nullopt); });
    row->addWidget(dismiss, 0, Qt::AlignTop);
    return transferStatus;
}

QWidget *PersonalVocabularyView::makeTermList(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::semibold17(), false, section),
        u"vocabulary.list.title"_s, &QLabel::setText));
    header->addStretch();
    clearButton = showLocalized(
        new QPushButton(section), u"vocabulary.clear.action"_s, &QAbstractButton::setText);
    clearButton->setObjectName(u"vocabulary.clear"_s);
    clearButton->setFont(MainPageTypography::medium13());
    stylePlainButton(*clearButton, systemRed);
    connect(clearButton, &QPushButton::clicked, this, &PersonalVocabularyView::confirmClearAll);
    header->addWidget(clearButton);
    stack->addLayout(header);

    search = new QLineEdit(section);
    search->setObjectName(u"vocabulary.search"_s);
    search->setFont(MainPageTypography::regular14());
    showLocalizedPlaceholder(search, u"vocabulary.search.placeholder"_s);
    search->setClearButtonEnabled(true);
    // Searching filters the items already held, in `refresh`, and asks nothing of the store.
    connect(search, &QLineEdit::textChanged, this, &PersonalVocabularyView::refresh);
    stack->addWidget(search);

    // The loading row, the empty panel and the list share one place in the stack; `refresh` shows
    // at most one of them.
    loading = new QWidget(section);
    loading->setObjectName(u"vocabulary.loading"_s);
    loading->setMinimumHeight(110);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setSpacing(10);
    loadingRow->addStretch();
    loadingRow->addWidget(new ActivityIndicator(14, loading));
    loadingRow->addWidget(
        showLocalized(new QLabel(loading), u"vocabulary.loading"_s, &QLabel::setText));
    // Item 0 is the stretch and item 1 the indicator, so item 2 is the label. Anything inserted
    // before it shifts the index, and at a stretch `widget()` is null.
    loadingRow->itemAt(2)->widget()->setFont(MainPageTypography::regular14());
    loadingRow->itemAt(2)->widget()->setForegroundRole(QPalette::PlaceholderText);
    loadingRow->addStretch();
    stack->addWidget(loading);

    empty = new SubtleFillPanel(section, 12);
    empty->setObjectName(u"vocabulary.empty"_s);
    empty->setMinimumHeight(130);
    auto *emptyStack = new QVBoxLayout(empty);
    emptyStack->setContentsMargins(16, 16, 16, 16);
    emptyStack->setSpacing(9);
    emptyStack->addStretch();
    emptySymbol = new SymbolView(QString(), MainPageTypography::systemFont(24), empty);
    // Fades the symbol by giving the palette's own text colour an opacity of 0.3, so it keeps the
    // hue of that colour.
    QPalette faint = emptySymbol->palette();
    QColor tertiary = faint.color(QPalette::WindowText);
    tertiary.setAlphaF(0.3f);
    faint.setColor(QPalette::WindowText, tertiary);
    emptySymbol->setPalette(faint);
    emptyStack->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    emptyTitle
        = makeVocabularyPageLabel(QString(), MainPageTypography::semibold14(), false, empty, true);
    emptyTitle->setObjectName(u"vocabulary.empty.title"_s);
    emptyStack->addWidget(emptyTitle);
    emptyDetail
        = makeVocabularyPageLabel(QString(), MainPageTypography::regular13(), true, empty, true);
    emptyStack->addWidget(emptyDetail);
    emptyStack->addStretch();
    stack->addWidget(empty);

    list = new VocabularyTermList(section);
    connect(list, &VocabularyTermList::editRequested, this, &PersonalVocabularyView::beginEdit);
    // A single deletion goes to the store without a question, unlike clearing the whole list.
    connect(list, &VocabularyTermList::deleteRequested, this,
        [this](const PersonalVocabularyTerm &term) { store.deleteTerm(term.id); });
    // The page keeps its own copy of the text being edited, because `refresh` passes it back to
    // the list along with the rows.
    connect(list, &VocabularyTermList::editingTermChanged, this, [this](const QString &text) {
        editingTerm = text;
        refresh();
    });
    connect(list, &VocabularyTermList::editCancelled, this, &PersonalVocabularyView::cancelEdit);
    connect(list, &VocabularyTermList::editCommitted, this, &PersonalVocabularyView::commitEdit);
    stack->addWidget(list);
    return section;
}

void PersonalVocabularyView::refresh()
{
    // Also reached directly from user input, so `nextRefresh` is told that the page is now up to
    // date.
    nextRefresh.refreshed();
    // Designated initializers must follow the order in which `PersonalVocabularyPageState`
    // declares its fields, so a field moved there has to move here too.
    m_content = PersonalVocabularyPageContent::make({
        .items = store.items(),
        .isRefreshing = store.isRefreshing(),
        .isMutating = store.isMutating(),
        .isUsingCache = store.isUsingCache(),
        .hasLoaded = store.hasLoaded(),
        .error = store.error(),
        .totalCharacterCount = store.totalCharacterCount(),
        .newTerm = addCard->text(),
        .query = search->text(),
        .editingID = editingID,
        .editingTerm = editingTerm,
        .isPreparingImport = preparation.isPreparing(),
        .transferError = transferError,
        .transferNotice = transferNotice,
    });
    preparingIndicator->setVisible(preparation.isPreparing());
    importMenu->setEnabled(m_content.canImport);
    exportMenu->setEnabled(m_content.canExport);

    transferStatus->setVisible(m_content.transferBanner.has_value());
    if (m_content.transferBanner) {
        transferMessage->setText(m_content.transferBanner->message);
        const bool isError = m_content.transferBanner->isError;
        transferIcon->setName(
            isError ? u"exclamationmark.triangle.fill"_s : u"checkmark.circle.fill"_s);
        setMainPageForeground(*transferIcon, isError ? mainPageWarningColor() : systemGreen);
    }

    usageCard->setContent(m_content);
    // The card is told separately whether the store is mutating, because `canAdd` and `canChange`
    // do not distinguish that from a refresh.
    addCard->setContent(m_content, store.isMutating());

    clearButton->setVisible(m_content.showsClearAll);
    clearButton->setEnabled(m_content.canChange);
    search->setVisible(m_content.showsSearch);
    loading->setVisible(m_content.isLoading);
    empty->setVisible(m_content.emptyState.has_value());
    if (m_content.emptyState) {
        emptySymbol->setName(m_content.emptyState->symbol);
        emptyTitle->setText(m_content.emptyState->title);
        emptyDetail->setText(m_content.emptyState->detail);
    }
    list->setVisible(!m_content.rows.isEmpty());
    // Called even when the list is hidden: the rows are empty then, and this replaces those it
    // held before.
    list->setRows(m_content.rows, editingTerm, m_content.canChange, m_content.canSaveEdit);
}

void PersonalVocabularyView::handleRevisionChange()
{
    // `std::exchange` clears the flag while reading it, so a later revision, from a deletion for
    // instance, does not take away text the user has typed since.
    if (std::exchange(pendingAdd, false))
        addCard->removeSentTerm();
    // The edit ends unless the user has typed on in it, or begun another, since it was sent.
    if (const auto edit = std::exchange(pendingEdit, std::nullopt);
        edit && editingID == edit->id && editingTerm == edit->text) {
        // If "Anna" was sent and the field now reads "Annab", the texts differ, so this step is
        // skipped and the edit stays open with the newer text.
        editingID.reset();
        editingTerm.clear();
    }
    nextRefresh.schedule();
}

void PersonalVocabularyView::handleStoreErrorChange()
{
    // The signal also comes when an error is cleared, as `beginEdit` does; that is no answer to a
    // request, so what is pending stays pending.
    if (!store.error())
        return;
    // After a failure the next revision belongs to some other change, so it must neither remove
    // the typed term nor end the edit. `editingID` and `editingTerm` are kept, and the user can
    // try again.
    pendingAdd = false;
    addCard->releaseSentTerm();
    pendingEdit.reset();
}

void PersonalVocabularyView::submitNewTerm()
{
    // The store takes no addition while it refreshes or changes, and the typed text stays where it
    // is.
    if (store.isRefreshing() || store.isMutating())
        return;
    const QString text = addCard->text();
    // An empty result means that no rule is broken. The pending mark is set before `addTerm`, so
    // that an answer arriving during that call already finds it.
    if (!checkVocabularyAddition(text, store.items())) {
        pendingAdd = true;
        addCard->holdSentTerm();
    }
    // Sent even when the check objects, so that the store handles the refusal. Nothing is pending
    // in that case, and the text stays in the field.
    store.addTerm(text);
}

void PersonalVocabularyView::beginEdit(const PersonalVocabularyTerm &term)
{
    // An error from an earlier action should not stand beside a fresh edit.
    store.clearError();
    // Replaces an edit already open in another row, whose unsaved text is dropped. If that one had
    // been sent, its revision finds a different id and leaves the new edit alone.
    editingID = term.id;
    editingTerm = term.term;
    refresh();
}

void PersonalVocabularyView::cancelEdit()
{
    // An edit already sent is not called back: its `pendingEdit` stays, and when its revision
    // arrives there is no open edit left to end.
    editingID.reset();
    editingTerm.clear();
    refresh();
}

void PersonalVocabularyView::commitEdit(const PersonalVocabularyTerm &term)
{
    if (store.isRefreshing() || store.isMutating())
        return;
    // A copy, because an answer arriving during `updateTerm` may clear `editingTerm` while the
    // text is still in use.
    const QString text = editingTerm;
    const auto normalized = normalizedVocabularyTerm(text);
    // The normalized text equals the stored term, so nothing would change and the edit ends
    // without a request. Text that cannot be normalized goes on to the store.
    if (normalized && normalized.value().term == term.term) {
        cancelEdit();
        return;
    }
    // Remembers the exact text sent, which `handleRevisionChange` compares with the field. As with
    // an addition, a refused edit is still passed to the store but not marked as pending.
    if (!checkVocabularyEdit(term.id, text, store.items()))
        pendingEdit = PendingEdit {term.id, text};
    store.updateTerm(term.id, text);
}

void PersonalVocabularyView::confirmClearAll()
{
    const bool confirmed = ConfirmationAlert::ask(this, [] {
        return ConfirmationAlert::Question {L10n::string(u"vocabulary.clear.confirmation_title"),
            L10n::string(u"vocabulary.clear.irreversible"),
            L10n::string(u"vocabulary.clear.action"), L10n::string(u"common.cancel")};
    });
    if (confirmed)
        store.clearTerms();
}

void PersonalVocabularyView::setTransfer(
    std::optional<PersonalVocabularyTransferError> error, std::optional<QString> notice)
{
    // Replaces both fields together, so that an earlier error does not outlive a new notice, or
    // the reverse.
    transferError = error;
    transferNotice = std::move(notice);
    refresh();
}

void PersonalVocabularyView::beginFileImport()
{
    // The last outcome goes before the dialog opens, so a cancelled choice leaves no old banner
    // behind.
    setTransfer(std::nullopt);
    if (const std::optional<QString> path = VocabularyFileDialog::chooseImportFile(this))
        prepareFileImport(*path);
}

void PersonalVocabularyView::prepareFileImport(const QString &path)
{
    // The extension alone decides the format. A name such as "terms.pdf" is reported as unreadable
    // before the file is opened.
    const std::optional<PersonalVocabularyTransferFormat> format = vocabularyImportFormat(path);
    if (!format) {
        setTransfer(PersonalVocabularyTransferError::unreadableFile);
        return;
    }
    // The items are captured by value, so the reading works on one snapshot even if the store
    // changes meanwhile. QList shares its data, which keeps the copy cheap.
    startImportPreparation([path, format = *format, items = store.items()](std::stop_token stop) {
        return loadVocabularyImportFile(path, format, items, std::move(stop));
    });
}

void PersonalVocabularyView::beginContactsImport()
{
    setTransfer(std::nullopt);
    // The page puts its own question before the contacts are read; declining ends the import with
    // no error shown.
    const bool proceed = ConfirmationAlert::ask(this, [] {
        return ConfirmationAlert::Question {L10n::string(u"vocabulary.contacts.permission_title"),
            L10n::string(u"vocabulary.contacts.permission_detail"),
            L10n::string(u"vocabulary.contacts.continue"), L10n::string(u"common.cancel"), false};
    });
    if (!proceed)
        return;
    // Copies the member into the closure instead of capturing `this`, so the reading does not
    // reach back into the page.
    startImportPreparation([contacts = contacts, items = store.items()](std::stop_token stop) {
        return readContactsVocabulary(contacts, QLocale(), items, std::move(stop));
    });
}

void PersonalVocabularyView::startImportPreparation(VocabularyImportPreparation::Read read)
{
    // Checked again although the menu is disabled in these states: the file dialog or the question
    // stood open since the click, and the store may have become busy in that time.
    if (preparation.isPreparing() || store.isRefreshing() || store.isMutating())
        return;
    transferError.reset();
    transferNotice.reset();
    preparation.start(std::move(read));
}

void PersonalVocabularyView::showTransferError(PersonalVocabularyTransferError error)
{
    setTransfer(error);
    // These two errors can be resolved in the system settings, so they also get an alert; the
    // others are left to the banner.
    if (error == PersonalVocabularyTransferError::contactsDenied
        || error == PersonalVocabularyTransferError::contactsRestricted)
        // After the reading's task has ended: the alert runs an event loop of its own.
        QMetaObject::invokeMethod(
            this, &PersonalVocabularyView::showContactsAccessAlert, Qt::QueuedConnection);
}

void PersonalVocabularyView::showContactsAccessAlert()
{
    // The page went away while the alert waited for the reading's task to end.
    if (!isVisible())
        return;
    // The banner may have been dismissed before this queued call runs, so the general contacts
    // message stands in when no error is left.
    const bool open = ConfirmationAlert::ask(this, [this] {
        return ConfirmationAlert::Question {L10n::string(u"vocabulary.contacts.unavailable_title"),
            transferError ? localizedDescription(*transferError)
                          : L10n::string(u"vocabulary.contacts.error"),
            L10n::string(u"vocabulary.contacts.open_settings"), L10n::string(u"common.cancel"),
            false};
    });
    // The argument is the name macOS uses for the Contacts section of its privacy settings.
    if (open)
        privacySettings.openPrivacySettings(u"Privacy_Contacts"_s);
}

void PersonalVocabularyView::presentImportSheet(const PersonalVocabularyImportPreview &preview)
{
    // A newer preview replaces an open one, so at most one sheet exists and `sheet` refers to it.
    closeImportSheet();
    sheet = new PersonalVocabularyImportPreviewView(store, preview, this);
    connect(sheet, &PersonalVocabularyImportPreviewView::cancelled, this,
        &PersonalVocabularyView::closeImportSheet);
    connect(sheet, &PersonalVocabularyImportPreviewView::completed, this,
        &PersonalVocabularyView::completeImport);
    // `open` returns at once, unlike `exec`; the outcome arrives through the two signals connected
    // above.
    sheet->open();
}

void PersonalVocabularyView::closeImportSheet()
{
    // Also called when the page is hidden or the import reset, where often no sheet is open.
    if (!sheet)
        return;
    // This can run inside a signal the sheet itself is emitting, so the sheet must not be deleted
    // on the spot; its removal is left to `retireWidget`.
    retireWidget(*sheet);
    sheet = nullptr;
}

void PersonalVocabularyView::completeImport(const PersonalVocabularyImportSummary &summary)
{
    // `summary` is a reference whose owner may be the sheet or the store, so its counts are read
    // before the sheet is closed and the store's summary cleared.
    setTransfer(
        std::nullopt, vocabularyImportCompleteNotice(summary.created, summary.skippedExisting));
    closeImportSheet();
    store.clearLastImportSummary();
}

// Leaving the page gives up an import in progress. The search text, a typed term and an open edit
// are not touched.
void PersonalVocabularyView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window system's hide comes with a minimised window, which keeps its page.
    if (!event->spontaneous())
        resetImportPreparation();
}

void PersonalVocabularyView::resetImportPreparation()
{
    // Covers both stages of an import: a reading still under way and a preview already on screen.
    preparation.reset();
    closeImportSheet();
}

void PersonalVocabularyView::startExport(PersonalVocabularyTransferFormat format)
{
    if (store.items().isEmpty())
        return;
    setTransfer(std::nullopt);
    // The suggested name carries the user's local calendar day, which around midnight can differ
    // from the day in UTC.
    const std::optional<QString> path = VocabularyFileDialog::chooseExportFile(
        this, vocabularyExportFileName(clock.now().toLocalTime().date(), format), format);
    if (!path)
        return;
    // The items are read after the dialog has closed, so the file holds the list as it stands
    // then, in the store's order and not narrowed by the search.
    QStringList terms;
    for (const PersonalVocabularyTerm &item : store.items())
        terms.append(item.term);
    // Encoding happens here, so the worker receives just a path and finished bytes and has no need
    // of the store.
    const QByteArray bytes = encodeVocabularyExport(terms, format);
    // Qt 6.4 requires a continuation's context to outlive the write, so it is the application.
    startOnWorker<bool>(*QThreadPool::globalInstance(), [path = *path, bytes] {
        return writeVocabularyExportFile(path, bytes);
    }).then(QCoreApplication::instance(), [page = QPointer(this)](bool saved) {
        // The page may be gone by the time the write ends. The file is written all the same, but
        // there is nowhere left to report it.
        if (!page)
            return;
        if (saved)
            page->setTransfer(std::nullopt, L10n::string(u"vocabulary.export.success"));
        else
            page->setTransfer(PersonalVocabularyTransferError::exportFailed);
    });
}

} // namespace Quillo

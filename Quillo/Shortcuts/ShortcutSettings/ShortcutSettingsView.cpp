#include "Shortcuts/ShortcutSettings/ShortcutSettingsView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/L10n.h"
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"
#include "Shortcuts/ShortcutSettings/ShortcutSettingsContent.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QuilloTextLabel *smallLabel(const QString &text, const QString &symbol, QWidget *parent)
{
    return new QuilloTextLabel(
        text, symbol, MainPageTypography::regular11(), MainPageTypography::systemFont(10), parent);
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(
    AppModel &model, KeyEventTranslating &keys, QWidget *parent)
    : QWidget(parent), model(model), keys(keys), column(new QVBoxLayout(this))
{
    setObjectName(u"settings.shortcuts"_s);
    column->setContentsMargins(0, 0, 0, 0);
    connectPreferenceChange(
        model, &DictationPreferences::shortcuts, this, &ShortcutSettingsView::scheduleRefresh);
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this,
        &ShortcutSettingsView::scheduleRefresh);
    for (const auto signal :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&model.dictationState(), signal, this, &ShortcutSettingsView::scheduleRefresh);
    connect(
        &model, &AppModel::canChangeSettingsChanged, this, &ShortcutSettingsView::scheduleRefresh);
    refresh();
}

void ShortcutSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    adding.reset();
    for (ShortcutRecorderButton *recorder : findChildren<ShortcutRecorderButton *>())
        recorder->stopRecording();
    // The global shortcuts resume even when a recorder went away while recording.
    model.setShortcutRecording(false);
    scheduleRefresh();
}

void ShortcutSettingsView::scheduleRefresh()
{
    // A recorder may be telling what it recorded while the model publishes the result: it is
    // replaced once it is done.
    if (std::exchange(refreshScheduled, true))
        return;
    QTimer::singleShot(0, this, &ShortcutSettingsView::refresh);
}

void ShortcutSettingsView::refresh()
{
    refreshScheduled = false;
    if (content) {
        // A recorder taken away while it records says so, as any end of a recording does.
        for (ShortcutRecorderButton *recorder : content->findChildren<ShortcutRecorderButton *>())
            recorder->stopRecording();
        content->deleteLater();
    }
    content = makeContent();
    column->addWidget(content);
    content->show();
}

void ShortcutSettingsView::startAdding(ShortcutAction action)
{
    adding = action;
    scheduleRefresh();
}

ShortcutRecorderButton *ShortcutSettingsView::makeRecorder(
    ShortcutAction action, std::optional<qsizetype> index, QWidget *parent)
{
    auto *recorder = new ShortcutRecorderButton(keys, parent);
    connect(
        recorder, &ShortcutRecorderButton::recordingChanged, this, [this, index](bool recording) {
            model.setShortcutRecording(recording);
            if (!index && !recording) {
                adding.reset();
                scheduleRefresh();
            }
        });
    connect(recorder, &ShortcutRecorderButton::shortcutOffered, this,
        [this, recorder, action, index](const GlobalShortcut &shortcut) {
            if (model.updateShortcut(shortcut, action, index))
                recorder->acceptOffer();
        });
    return recorder;
}

QWidget *ShortcutSettingsView::makeContent()
{
    const ShortcutSettingsContent pane = ShortcutSettingsContent::make({
        .shortcuts = model.preferences().shortcuts,
        .askAnythingEnabled = model.askAnythingEnabled(),
        .pressAndHoldEnabled = model.pressAndHoldEnabled(),
        .canChangeSettings = model.canChangeSettings(),
        .signedIn = model.accountSession().status() == QuilloAccountStatus::signedIn,
        .adding = adding,
    });
    const bool editable = model.canChangeSettings();
    auto *page = new QWidget(this);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->addWidget(
        new QuilloTextLabel(L10n::string(u"settings.shortcut.title"), u"keyboard"_s,
            MainPageTypography::semibold16(), MainPageTypography::systemFont(15), page),
        1);
    auto *reset = new QPushButton(L10n::string(u"shortcuts.reset_all"), page);
    reset->setObjectName(u"shortcuts.reset-all"_s);
    reset->setEnabled(pane.resetEnabled);
    connect(reset, &QPushButton::clicked, this, [this] {
        adding.reset();
        model.resetShortcuts();
    });
    header->addWidget(reset);
    stack->addLayout(header);
    stack->addWidget(makeDivider(Qt::Horizontal, page));

    for (const ShortcutSettingsRow &row : pane.rows) {
        if (row.action != pane.rows.first().action)
            stack->addWidget(makeDivider(Qt::Horizontal, page));
        auto *line = new QHBoxLayout;
        line->setSpacing(24);
        auto *about = new QVBoxLayout;
        about->setSpacing(8);
        about->addWidget(makePageText(row.title, MainPageTypography::semibold16(), false, page));
        about->addWidget(
            makePageText(row.description, MainPageTypography::regular13(), true, page));
        if (row.comingSoon)
            about->addWidget(makePageText(L10n::string(u"shortcuts.coming_soon"),
                MainPageTypography::medium11(), true, page));
        if (row.availability) {
            auto *availability = makePageText(*row.availability, MainPageTypography::regular11(),
                !row.availabilityIsWarning, page);
            availability->setObjectName(u"shortcuts.availability"_s);
            if (row.availabilityIsWarning)
                setMainPageForeground(*availability, mainPageWarningColor());
            about->addWidget(availability);
        }
        about->addStretch();
        line->addLayout(about, 1);

        auto *shortcuts = new QWidget(page);
        shortcuts->setObjectName(u"shortcuts."_s + rawValue(row.action));
        shortcuts->setFixedWidth(290);
        auto *list = new QVBoxLayout(shortcuts);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        for (const ShortcutSettingsEntry &entry : row.entries) {
            auto *recorderRow = new QHBoxLayout;
            recorderRow->setSpacing(6);
            ShortcutRecorderButton *recorder = makeRecorder(row.action, entry.index, shortcuts);
            recorder->setFixedHeight(entry.recorderHeight);
            recorder->configure(entry.shortcut, editable, row.title, false);
            recorderRow->addWidget(recorder, 1);
            if (entry.removable) {
                auto *remove = new QToolButton(shortcuts);
                remove->setObjectName(u"shortcuts.remove"_s);
                remove->setIcon(SymbolImage::icon(u"xmark"_s, palette().color(QPalette::WindowText),
                    MainPageTypography::systemFont(13), locale()));
                remove->setAutoRaise(true);
                remove->setFixedSize(22, 28);
                remove->setEnabled(editable);
                remove->setAccessibleName(row.title + u": "_s + L10n::string(u"shortcuts.remove")
                    + u" "_s + entry.shortcut.displayText());
                connect(remove, &QToolButton::clicked, this,
                    [this, action = row.action, index = entry.index] {
                        model.removeShortcut(action, index);
                    });
                recorderRow->addWidget(remove);
            }
            auto *entryStack = new QVBoxLayout;
            entryStack->setSpacing(5);
            entryStack->addLayout(recorderRow);
            if (entry.conflictKey) {
                auto *warning = smallLabel(
                    L10n::string(*entry.conflictKey), u"exclamationmark.triangle"_s, shortcuts);
                warning->setObjectName(*entry.conflictKey);
                setMainPageForeground(*warning, mainPageWarningColor());
                entryStack->addWidget(warning);
            }
            list->addLayout(entryStack);
        }
        if (row.showsUnassigned) {
            auto *unassigned = makePageText(
                L10n::string(u"shortcuts.unassigned"), MainPageTypography::regular14(), true, page);
            unassigned->setObjectName(u"shortcuts.unassigned"_s);
            list->addWidget(unassigned);
        }
        if (row.showsAddingRecorder) {
            ShortcutRecorderButton *recorder = makeRecorder(row.action, std::nullopt, shortcuts);
            recorder->setObjectName(u"shortcut.recorder.adding"_s);
            recorder->setFixedHeight(52);
            recorder->configure(GlobalShortcut::functionAlone(), editable, row.title, true);
            list->addWidget(recorder);
        }
        auto *add = new QPushButton(L10n::string(u"shortcuts.add"), shortcuts);
        add->setObjectName(u"shortcuts.add"_s);
        add->setEnabled(row.addEnabled);
        add->setAccessibleName(row.title + u": "_s + L10n::string(u"shortcuts.add"));
        connect(
            add, &QPushButton::clicked, this, [this, action = row.action] { startAdding(action); });
        list->addWidget(add, 0, Qt::AlignLeading);
        line->addWidget(shortcuts, 0, Qt::AlignTop);
        stack->addLayout(line);
    }

    stack->addWidget(makePageText(
        L10n::string(u"shortcuts.fn_timing"), MainPageTypography::regular11(), true, page));
    auto *escape = smallLabel(L10n::string(u"settings.shortcut.escape_hint"), u"escape"_s, page);
    setMainPageForeground(*escape, palette().color(QPalette::PlaceholderText));
    stack->addWidget(escape);
    return page;
}

} // namespace Quillo

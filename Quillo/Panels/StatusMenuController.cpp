#include "Panels/StatusMenuController.h"

#include "App/AppModel.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Localization/L10n.h"
#include "Panels/StatusMenuAccessibility.h"
#include "Panels/StatusMenuStyle.h"
#include "Support/RawValue.h"

#include <QKeyEvent>
#include <QMetaMethod>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Performs the settings and quit rows for their key chords while the menu is open; every other
// key keeps QMenu's own meaning.
class StatusActionMenu final : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const auto target = statusMenuShortcutTarget(event->key(), event->modifiers());
        if (!target)
            return QMenu::keyPressEvent(event);
        const QList<QAction *> rows = actions();
        const auto row = std::ranges::find_if(rows, [&](const QAction *action) {
            return action->objectName() == *target && action->isEnabled();
        });
        if (row == rows.end())
            return QMenu::keyPressEvent(event);
        close();
        (*row)->trigger();
    }
};

// "&" marks a mnemonic in a menu title; a style or device name shows it as it is.
QString menuText(const StatusMenuRow &row)
{
    QString text = QString(row.title).replace(u'&', u"&&"_s);
    if (!row.hint.isEmpty())
        text += u'\t' + QString(row.hint).replace(u'&', u"&&"_s);
    return text;
}

// Whether `row` is shown as a submenu, not as an item of its own.
bool opensSubmenu(const StatusMenuRow &row)
{
    return !row.command && !row.submenu.isEmpty();
}

bool sameIdentifiers(const QList<QAction *> &actions, const QList<StatusMenuRow> &rows)
{
    return std::ranges::equal(actions, rows, [](const QAction *action, const StatusMenuRow &row) {
        return action->isSeparator() == (row.kind == StatusMenuRow::Kind::separator)
            && action->objectName() == row.identifier
            && (action->menu() != nullptr) == opensSubmenu(row);
    });
}

} // namespace

StatusMenuController::StatusMenuController(AppModel &model, const DictationController &dictation,
    AudioInputDeviceManaging &inputDevices, Navigation navigation, QObject *parent)
    : QObject(parent)
    , model(model)
    , dictation(dictation)
    , inputDevices(inputDevices)
    , navigation(std::move(navigation))
    , menuStyle(std::make_unique<StatusMenuStyle>())
{
    m_menu.reset(makeMenu(nullptr));
    m_menu->setTitle(u"Quillo"_s);

    // Every announcement of the model, of the dictation's state, of the device list and of the
    // account and its deletion, a turn of the loop later; but the microphone's level, which the
    // menu does not show and which changes with every captured block.
    const QMetaMethod refreshSlot = metaObject()->method(metaObject()->indexOfSlot("refresh()"));
    const QMetaMethod levelChanged = QMetaMethod::fromSignal(&DictationState::audioLevelChanged);
    for (const QObject *source :
        {static_cast<const QObject *>(&model), static_cast<const QObject *>(&dictation.state()),
            static_cast<const QObject *>(&inputDevices),
            static_cast<const QObject *>(&model.accountSession()),
            static_cast<const QObject *>(&model.accountDeletion())}) {
        const QMetaObject *meta = source->metaObject();
        for (int index = QObject::staticMetaObject.methodCount(); index < meta->methodCount();
             ++index) {
            const QMetaMethod method = meta->method(index);
            if (method.methodType() == QMetaMethod::Signal && method != levelChanged)
                connect(source, method, this, refreshSlot, Qt::QueuedConnection);
        }
    }
    // The rows are first written a turn of the loop later, or as the menu opens if that comes
    // first: they measure their texts in the menu's font, which a launch needs for nothing else
    // before its main window shows.
    QMetaObject::invokeMethod(this, &StatusMenuController::refresh, Qt::QueuedConnection);
}

StatusMenuController::~StatusMenuController() = default;

QMenu *StatusMenuController::makeMenu(QWidget *parent)
{
    auto *menu = new StatusActionMenu(parent);
    menu->setStyle(menuStyle.get());
    // Opening any of the menus reloads the microphones first: one unplugged while the menu was
    // closed is gone when it shows.
    connect(menu, &QMenu::aboutToShow, this, &StatusMenuController::reloadDevicesAndRefresh);
    return menu;
}

void StatusMenuController::reloadDevicesAndRefresh()
{
    inputDevices.refresh();
    refresh();
}

void StatusMenuController::refresh()
{
    StatusMenuContent content = StatusMenuContent::of(model, dictation, inputDevices);
    if (lastContent == content)
        return;
    const QFontMetricsF metrics(m_menu->font());
    QList<StatusMenuRow> rows = statusMenuRows(content, metrics);
    lastContent = std::move(content);
    apply(*m_menu, rows, shownRows);
    shownRows = std::move(rows);
    // The hints and values end at the right edge; the rows' margins and the submenu arrows
    // take 44 points beside it.
    m_menu->setMinimumWidth(int(std::ceil(statusMenuRightEdge(shownRows, metrics) + 44)));
    const Qt::LayoutDirection direction
        = isRightToLeft(fromRawValue<InterfaceLanguage>(L10n::currentLanguageCode())
                            .value_or(InterfaceLanguage::system))
        ? Qt::RightToLeft
        : Qt::LeftToRight;
    m_menu->setLayoutDirection(direction);
    for (QMenu *submenu : m_menu->findChildren<QMenu *>())
        submenu->setLayoutDirection(direction);
    Q_EMIT rewritten();
}

void StatusMenuController::apply(
    QMenu &menu, const QList<StatusMenuRow> &rows, const QList<StatusMenuRow> &shown)
{
    const QList<QAction *> actions = menu.actions();
    if (!sameIdentifiers(actions, rows) || shown.size() != rows.size()) {
        fill(menu, rows);
        return;
    }
    // Only the rows that changed are written, in the submenus too: each change is redrawn and
    // sent to the desktop's copy of the menu.
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (rows[index].kind == StatusMenuRow::Kind::separator || rows[index] == shown[index])
            continue;
        write(*actions[index], rows[index]);
        if (QMenu *submenu = actions[index]->menu())
            apply(*submenu, rows[index].submenu, shown[index].submenu);
    }
}

void StatusMenuController::fill(QMenu &menu, const QList<StatusMenuRow> &rows)
{
    // The group submenus of the languages go with the rows that held them.
    for (QAction *action : menu.actions()) {
        if (QMenu *submenu = action->menu(); submenu && submenu->parent() == &menu)
            submenu->deleteLater();
    }
    menu.clear();
    // Every row is written before the menu holds it, and the menu takes them in together: it
    // lays out and passes on each row once, not once for each of its properties.
    QList<QAction *> actions;
    actions.reserve(rows.size());
    for (const StatusMenuRow &row : rows) {
        if (row.kind == StatusMenuRow::Kind::separator) {
            auto *separator = new QAction(&menu);
            separator->setSeparator(true);
            actions.append(separator);
            continue;
        }
        QAction *action = nullptr;
        if (!opensSubmenu(row)) {
            action = new QAction(&menu);
            connect(action, &QAction::triggered, this, [this, action] {
                // The model decides the check mark, not the click that toggled it: a choice the
                // model refuses or already holds keeps the mark the menu showed.
                if (action->isCheckable())
                    action->setChecked(!action->isChecked());
                if (const auto command = action->data().value<std::optional<StatusMenuCommand>>())
                    perform(*command);
            });
        } else {
            QMenu *submenu = makeMenu(&menu);
            fill(*submenu, row.submenu);
            action = submenu->menuAction();
        }
        write(*action, row);
        actions.append(action);
    }
    menu.addActions(actions);
}

void StatusMenuController::write(QAction &action, const StatusMenuRow &row)
{
    action.setObjectName(row.identifier);
    action.setText(menuText(row));
    action.setEnabled(row.enabled);
    action.setCheckable(row.checked.has_value());
    action.setChecked(row.checked.value_or(false));
    action.setData(QVariant::fromValue(row.command));
    StatusMenuAccessibility::setLabel(action, row.accessibleLabel);
}

void StatusMenuController::perform(const StatusMenuCommand &command)
{
    const auto call = [](const std::function<void()> &function) {
        if (function)
            function();
    };
    using Kind = StatusMenuCommand::Kind;
    switch (command.kind) {
    case Kind::openHome:
        return call(navigation.home);
    case Kind::openHistory:
        return call(navigation.history);
    case Kind::openStyles:
        return call(navigation.writingStyles);
    case Kind::openSettings:
        return call(navigation.settings);
    case Kind::quit:
        return call(navigation.quit);
    case Kind::recording:
        if (!command.recordingAction)
            return;
        model.performStatusMenuAction(*command.recordingAction);
        break;
    case Kind::selectStyle:
        if (!model.canChangeSettings() || !command.value)
            return;
        if (const auto error = model.selectWritingStyle(*command.value)) {
            call(navigation.writingStyles);
            if (navigation.showError)
                navigation.showError(localizationKey(*error));
        }
        break;
    case Kind::selectLanguage: {
        const auto language = command.value
            ? fromRawValue<TranslationTargetLanguage>(*command.value)
            : std::nullopt;
        if (!language)
            return;
        model.setTranslationTargetLanguage(*language);
        break;
    }
    case Kind::selectSystemAudio: {
        const auto behavior
            = command.value ? fromRawValue<SystemAudioBehavior>(*command.value) : std::nullopt;
        if (!behavior)
            return;
        model.setSystemAudioBehavior(*behavior);
        break;
    }
    case Kind::selectMicrophone:
        if (!model.canChangeSettings())
            return;
        model.selectMicrophone(command.value);
        break;
    }
    refresh();
}

} // namespace Quillo

#include "Panels/MainMenu.h"

#include "Panels/AboutPanel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using C = MainMenuCommand;

// The slot of Qt's text widgets (and, for selecting all, its item views) that performs an edit
// command is named by the command's raw value.
QByteArray slotName(MainMenuCommand command)
{
    return rawValue(command).toLatin1();
}

// What a text field allows at the moment, as far as the edit commands ask.
struct TextFieldAbilities
{
    bool editable;
    bool undoAvailable;
    bool redoAvailable;
    // A selection that may be handed to the clipboard.
    bool copyableSelection;
    bool hasText;
};

bool performs(const TextFieldAbilities &field, MainMenuCommand command)
{
    switch (command) {
    case C::undo:
        return field.editable && field.undoAvailable;
    case C::redo:
        return field.editable && field.redoAvailable;
    case C::cut:
        return field.editable && field.copyableSelection;
    case C::copy:
        return field.copyableSelection;
    case C::paste:
        return field.editable;
    case C::selectAll:
        return field.hasText;
    default:
        return false;
    }
}

TextFieldAbilities abilities(const QLineEdit &edit)
{
    return {
        .editable = !edit.isReadOnly(),
        .undoAvailable = edit.isUndoAvailable(),
        .redoAvailable = edit.isRedoAvailable(),
        // A password field never hands its text over.
        .copyableSelection = edit.hasSelectedText() && edit.echoMode() == QLineEdit::Normal,
        .hasText = !edit.text().isEmpty(),
    };
}

// Of a QTextEdit or a QPlainTextEdit.
template<typename TextEdit>
TextFieldAbilities abilities(const TextEdit &edit)
{
    return {
        .editable = !edit.isReadOnly(),
        .undoAvailable = edit.document()->isUndoAvailable(),
        .redoAvailable = edit.document()->isRedoAvailable(),
        .copyableSelection = edit.textCursor().hasSelection(),
        .hasText = !edit.document()->isEmpty(),
    };
}

// Whether `widget`, which has the command's slot, can perform it now: the text widgets say so
// from what they hold; any other widget with the slot always can. The clipboard is not asked:
// on X11 that waits for the application that owns it.
bool canPerform(const QWidget &widget, MainMenuCommand command)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return performs(abilities(*edit), command);
    if (const auto *edit = qobject_cast<const QTextEdit *>(&widget))
        return performs(abilities(*edit), command);
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(&widget))
        return performs(abilities(*edit), command);
    return true;
}

// As a responder chain: the focused widget, or the nearest of its ancestors in its window, that
// has the command's slot.
QWidget *editResponder(MainMenuCommand command)
{
    const QByteArray signature = slotName(command) + "()";
    for (QWidget *widget = QApplication::focusWidget(); widget;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (widget->metaObject()->indexOfSlot(signature.constData()) >= 0)
            return widget;
    }
    return nullptr;
}

// The widget that performs the edit `command` now, if any.
QWidget *editPerformer(MainMenuCommand command)
{
    QWidget *responder = editResponder(command);
    return responder && canPerform(*responder, command) ? responder : nullptr;
}

// The windows the user arranges: not the floating panels, menus and tooltips.
bool isDocumentWindow(const QWidget &window)
{
    return window.windowType() == Qt::Window || window.windowType() == Qt::Dialog;
}

QWidget *activeDocumentWindow()
{
    QWidget *window = QApplication::activeWindow();
    return window && isDocumentWindow(*window) ? window : nullptr;
}

// "&" marks a mnemonic in a menu text; a title shows it as it is.
QString menuText(const QString &title)
{
    return QString(title).replace(u'&', u"&&"_s);
}

void call(const std::function<void()> &command)
{
    if (command)
        command();
}

} // namespace

MainMenuState currentMainMenuState()
{
    MainMenuState state;
    for (const MainMenuCommand command : allCases<MainMenuCommand>()) {
        if (!isEditCommand(command))
            continue;
        if (editPerformer(command))
            state.performableEdits.append(command);
    }
    state.hasActiveWindow = activeDocumentWindow() != nullptr;
    return state;
}

MainMenu::MainMenu(Commands commands, QObject *parent)
    : QObject(parent), commands(std::move(commands))
{
    for (const MainMenuCommand command : allCases<MainMenuCommand>()) {
        auto *action = new QAction(this);
        action->setObjectName(rawValue(command));
        connect(action, &QAction::triggered, this, [this, command] { perform(command); });
        actions.emplace(command, action);
    }
    connect(qApp, &QApplication::focusChanged, this, &MainMenu::refresh);
    connect(
        &localization, &WindowLocalizationPresentation::snapshotChanged, this, &MainMenu::localize);
    refresh();
}

MainMenu::~MainMenu() = default;

QMenuBar *MainMenu::makeMenuBar(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    menuBars.append(bar);
    fill(*bar, mainMenuSections(currentMainMenuState()));
    return bar;
}

void MainMenu::addShortcutsTo(QWidget &window) const
{
    for (const auto &[command, action] : actions)
        window.addAction(action);
}

void MainMenu::refresh()
{
    write(mainMenuSections(currentMainMenuState()));
}

void MainMenu::localize()
{
    const QList<MainMenuSection> sections = mainMenuSections(currentMainMenuState());
    write(sections);
    menuBars.removeAll(nullptr);
    for (const QPointer<QMenuBar> &bar : std::as_const(menuBars))
        fill(*bar, sections);
}

void MainMenu::write(const QList<MainMenuSection> &sections)
{
    for (const MainMenuSection &section : sections) {
        for (const MainMenuEntry &entry : section.entries) {
            if (entry.isSeparator())
                continue;
            QAction *action = actions.at(*entry.command);
            action->setText(menuText(entry.title));
            action->setShortcut(entry.shortcut);
            action->setEnabled(entry.enabled);
        }
    }
}

void MainMenu::fill(QMenuBar &bar, const QList<MainMenuSection> &sections)
{
    const AppLocalizationSnapshot &snapshot = localization.snapshot();
    bar.setLayoutDirection(snapshot.layoutDirection);
    for (qsizetype index = 0; index < sections.size(); ++index) {
        const QList<QAction *> menus = bar.actions();
        QMenu *menu = index < menus.size() ? menus[index]->menu() : nullptr;
        if (!menu) {
            menu = bar.addMenu(QString());
            // The enabled states are read afresh whenever a menu opens.
            connect(menu, &QMenu::aboutToShow, this, &MainMenu::refresh);
            for (const MainMenuEntry &entry : sections[index].entries) {
                if (entry.isSeparator())
                    menu->addSeparator();
                else
                    menu->addAction(actions.at(*entry.command));
            }
        }
        menu->setTitle(menuText(sections[index].title));
        // A menu opens as a window of its own, which takes no direction from the bar.
        menu->setLayoutDirection(snapshot.layoutDirection);
        menu->setLocale(snapshot.locale);
    }
}

void MainMenu::perform(MainMenuCommand command)
{
    switch (command) {
    case C::about:
        if (!aboutPanel)
            aboutPanel = std::make_unique<AboutPanel>();
        aboutPanel->present();
        return;
    case C::settings:
        return call(commands.settings);
    case C::hide:
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && isDocumentWindow(*window))
                window->hide();
        }
        return;
    case C::quit:
        return call(commands.quit);
    case C::openHome:
        return call(commands.openHome);
    case C::openHistory:
        return call(commands.openHistory);
    case C::openWritingStyles:
        return call(commands.openWritingStyles);
    case C::openTranslation:
        return call(commands.openTranslation);
    case C::minimize:
        if (QWidget *window = activeDocumentWindow())
            window->showMinimized();
        return;
    case C::close:
        if (QWidget *window = activeDocumentWindow())
            window->close();
        return;
    case C::undo:
    case C::redo:
    case C::cut:
    case C::copy:
    case C::paste:
    case C::selectAll:
        if (QWidget *performer = editPerformer(command))
            QMetaObject::invokeMethod(performer, slotName(command).constData());
        return;
    }
}

} // namespace Quillo

/*
 * Gathers the texts of a window and its descendants into one list, then trims it and drops empty
 * and repeated entries. The gathering helpers may therefore append empty strings freely. The check
 * for English texts runs on that finished list and reports each match beside the text that caused
 * it.
 */
#include "Fakes/ShownTexts.h"

#include "Fakes/EnglishTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

void addMenuTexts(const QMenu &menu, QStringList &texts)
{
    texts.append(menu.title());
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // A row "Copy\tCtrl+C" gives two texts, "Copy" and "Ctrl+C".
        texts.append(action->text().split(u'\t'));
        // An action with no tooltip of its own answers with one made from its text; one equal to
        // the text would only repeat the row, so an empty string stands in for it.
        texts.append(action->toolTip() == action->text() ? QString() : action->toolTip());
        if (action->menu())
            addMenuTexts(*action->menu(), texts);
    }
}

void addWidgetTexts(const QWidget &widget, QStringList &texts)
{
    texts.append({widget.toolTip(), widget.accessibleName()});
    // Rich text is reduced to what is read, so "<b>Stop</b>" counts as "Stop" and its tags are not
    // taken for words.
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        texts.append(Qt::mightBeRichText(label->text())
                ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                : label->text());
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        texts.append(button->text());
    else if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        texts.append({field->text(), field->placeholderText()});
    else if (const auto *editor = qobject_cast<const QTextEdit *>(&widget))
        texts.append({editor->toPlainText(), editor->placeholderText()});
    else if (const auto *plainEditor = qobject_cast<const QPlainTextEdit *>(&widget))
        texts.append({plainEditor->toPlainText(), plainEditor->placeholderText()});
    else if (const auto *choice = qobject_cast<const QComboBox *>(&widget))
        texts.append(choice->currentText());
    else if (const auto *menu = qobject_cast<const QMenu *>(&widget))
        addMenuTexts(*menu, texts);
}

} // namespace

QStringList shownTexts(const QWidget &window)
{
    QStringList texts {window.windowTitle()};
    addWidgetTexts(window, texts);
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // Asks whether the widget would show if the window did, so a window that is not on the
        // screen yet can be read too. A closed menu counts as hidden and is left out.
        if (widget->isVisibleTo(&window))
            addWidgetTexts(*widget, texts);
    }
    QStringList shown;
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        // Comparing after the trim makes " Save" and "Save" one entry, kept where it first came.
        if (!trimmed.isEmpty() && !shown.contains(trimmed))
            shown.append(trimmed);
    }
    return shown;
}

testing::AssertionResult showsNoEnglishText(const QWidget &window, const EnglishTexts &english)
{
    QStringList found;
    for (const QString &text : shownTexts(window)) {
        const QString match = english.matching(text);
        if (!match.isEmpty())
            found.append(text + u" ← "_s + match);
    }
    if (found.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "English texts shown:\n"
                                       << found.join(u'\n').toStdString();
}

} // namespace Quillo

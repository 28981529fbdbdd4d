/*
 * Checks that a change of the interface language, to Arabic and back to English, leaves the user
 * in place: the same controls, focus, typed text and scroll offsets. One routine walks the Tab
 * stops of the window and repeats the check at each usable one; the tests run it on the sign-in
 * screen, on the main sections and on the open account menu. Sheets are tested separately, with
 * their fields filled in. Widgets are held in QPointers, so one that was deleted and replaced
 * shows up as null.
 */
#include "Fakes/FocusShown.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <optional>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// What a user typed into `control`, when it takes typing.
std::optional<QString> typedText(const QWidget &control)
{
    // An empty result means the control takes no typing, while an empty string means a field with
    // nothing in it. A read-only QTextEdit counts as the former, since it can hold the focus but
    // cannot be typed into.
    if (const auto *field = qobject_cast<const QLineEdit *>(&control))
        return field->text();
    if (const auto *editor = qobject_cast<const QPlainTextEdit *>(&control))
        return editor->toPlainText();
    if (const auto *editor = qobject_cast<const QTextEdit *>(&control);
        editor && !editor->isReadOnly())
        return editor->toPlainText();
    return std::nullopt;
}

// The text goes in at the cursor and replaces a selection. A QLineEdit may turn it down through
// its validator or length limit, so callers read the field again instead of assuming the text
// arrived. Other controls are left as they are.
void typeInto(QWidget &control, const QString &text)
{
    if (auto *field = qobject_cast<QLineEdit *>(&control))
        field->insert(text);
    else if (auto *editor = qobject_cast<QPlainTextEdit *>(&control))
        editor->insertPlainText(text);
    else if (auto *editor = qobject_cast<QTextEdit *>(&control))
        editor->insertPlainText(text);
}

// The offsets of every scroll area of `window` now, by the area.
QList<std::pair<QPointer<QAbstractScrollArea>, int>> scrollOffsets(QWidget &window)
{
    // Hidden areas are left out. The areas are kept as QPointers, so a later comparison can tell
    // an area that was deleted from one that moved.
    QList<std::pair<QPointer<QAbstractScrollArea>, int>> offsets;
    for (QAbstractScrollArea *area : window.findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible())
            offsets.append({area, area->verticalScrollBar()->value()});
    }
    return offsets;
}

class LanguageChangeKeepsPlaceDesktopTest : public MainWindowFixture
{
protected:
    // For every Tab stop of the window from `start`: the user is on it, with a word typed when it
    // takes typing and every scroll area scrolled down a little; the interface language changes
    // there and back. The stop is the same control, focused, holding what was typed, and no
    // scroll area moved.
    void expectEveryStopKeptThroughLanguageChanges(QWidget &start)
    {
        // The stops are collected once, before anything changes. A stop may be gone, hidden or
        // disabled by the time its turn comes, and is then passed over.
        const QList<QPointer<QWidget>> stops = tabStopsOf(*view, start);
        for (const QPointer<QWidget> &stop : stops) {
            if (!stop || !stop->isVisible() || !stop->isEnabled())
                continue;
            // Taken now, because a control that has been deleted could no longer be named in the
            // failure message.
            const std::string name = focusStopName(stop);
            stop->setFocus(Qt::TabFocusReason);
            processPendingEvents();
            // If the control did not take the focus, the comparison after the language change
            // would prove nothing.
            ASSERT_EQ(QApplication::focusWidget(), stop.data()) << name;
            if (typedText(*stop))
                typeInto(*stop, u"kept"_s);
            // Read back after typing, so the expected value is what the field really accepted.
            const std::optional<QString> typed = typedText(*stop);
            // Moves away from the top, where an area would also end up if its position were lost.
            // The maximum is the limit: a range of 10 gives 10, and an area with nothing to scroll
            // stays at 0.
            for (QAbstractScrollArea *area : view->findChildren<QAbstractScrollArea *>()) {
                if (area->isVisible())
                    area->verticalScrollBar()->setValue(
                        std::min(area->verticalScrollBar()->maximum(), 24));
            }
            processPendingEvents();
            // The offsets are recorded after the events have run, so they are the settled ones and
            // not simply the 24 asked for.
            const auto offsets = scrollOffsets(*view);

            // English comes last, so the next stop starts from the same language as this one did.
            for (const InterfaceLanguage language :
                {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
                model->setInterfaceLanguage(language);
                processPendingEvents();
                ASSERT_TRUE(stop) << name << " was deleted by the language change";
                EXPECT_EQ(QApplication::focusWidget(), stop.data())
                    << name << " lost the focus to " << focusStopName(QApplication::focusWidget());
                EXPECT_EQ(typedText(*stop), typed) << name;
                for (const auto &[area, offset] : offsets) {
                    EXPECT_TRUE(area) << name << ": a scroll area was made anew";
                    if (area)
                        EXPECT_EQ(area->verticalScrollBar()->value(), offset)
                            << name << ": " << focusStopName(area);
                }
            }
            // Deletes the four letters of "kept" again, so that the word does not stay behind for
            // the stops that follow. This happens only if the field took the word; otherwise the
            // keys would delete something else.
            if (typedText(*stop) && typed && typed->endsWith(u"kept"_s)) {
                for (int letter = 0; letter < 4; ++letter)
                    QTest::keyClick(stop, Qt::Key_Backspace);
                processPendingEvents();
            }
        }
    }
};

TEST_F(LanguageChangeKeepsPlaceDesktopTest, TheSignInScreenKeepsEveryPlace)
{
    // Nobody is signed in yet, so the Tab stops are those of the sign-in screen.
    expectEveryStopKeptThroughLanguageChanges(*view);
}

TEST_F(LanguageChangeKeepsPlaceDesktopTest, EveryPageKeepsEveryPlace)
{
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        // The walk starts at the sidebar button of the section on show, whose name is built from
        // the section's raw value, as in "sidebar.history".
        expectEveryStopKeptThroughLanguageChanges(*find(u"sidebar."_s + rawValue(section)));
    }
}

TEST_F(LanguageChangeKeepsPlaceDesktopTest, TheOpenAccountMenuKeepsEveryPlace)
{
    signIn();
    ASSERT_TRUE(openAccountMenu());
    QWidget *preferences = find(u"sidebar.account.preferences"_s);
    ASSERT_TRUE(preferences && preferences->isVisible());
    expectEveryStopKeptThroughLanguageChanges(*preferences);
    // Moving the focus through the stops and changing the language at each must not have closed
    // the menu.
    EXPECT_TRUE(find(u"sidebar.account.menu"_s)->isVisible());
}

// The sheets a page opens stay open through a language change, with what was typed in them and
// the focus where it was: the writing-style editor and the translation page's list of languages.
TEST_F(LanguageChangeKeepsPlaceDesktopTest, OpenSheetsKeepWhatWasTypedAndTheFocus)
{
    signIn();
    const QPointer<WritingStyleEditor> editor = openNewWritingStyleEditor();
    ASSERT_TRUE(editor && activateAndWait(*editor));
    // The editor serves as both the window and the starting point, so the stops are its own and
    // not those of the page behind it.
    const QList<QPointer<QWidget>> fields = tabStopsOf(*editor, *editor);
    ASSERT_FALSE(fields.isEmpty());
    for (const QPointer<QWidget> &field : fields) {
        if (typedText(*field) && field->isEnabled())
            typeInto(*field, u"Kept words"_s);
    }
    // The last stop gets the focus, so a sheet that puts the focus back on its first field after a
    // language change would be caught.
    const QPointer<QWidget> last = fields.last();
    last->setFocus(Qt::TabFocusReason);
    // Controls that take no typing add an empty string, which keeps the positions in this list in
    // step with `fields`.
    QStringList typed;
    for (const QPointer<QWidget> &field : fields)
        typed.append(typedText(*field).value_or(QString()));
    for (const InterfaceLanguage language :
        {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
        model->setInterfaceLanguage(language);
        processPendingEvents();
        ASSERT_TRUE(editor) << "the editor closed";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), last.data())
            << focusStopName(QApplication::focusWidget());
        QStringList kept;
        for (const QPointer<QWidget> &field : fields) {
            // A field made anew would leave a null pointer here, which must not be dereferenced on
            // the next line.
            ASSERT_TRUE(field);
            kept.append(typedText(*field).value_or(QString()));
        }
        EXPECT_EQ(kept, typed);
    }
    // The editor is closed before the list of languages is opened, so the two sheets do not
    // compete for the focus.
    editor->reject();
    processPendingEvents();

    const QPointer<TranslationLanguagePicker> picker = openTranslationLanguagePicker();
    ASSERT_TRUE(picker);
    QLineEdit &search = picker->searchField();
    search.setFocus(Qt::TabFocusReason);
    search.insert(u"Ger"_s);
    processPendingEvents();
    for (const InterfaceLanguage language :
        {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
        model->setInterfaceLanguage(language);
        processPendingEvents();
        ASSERT_TRUE(picker) << "the list of languages closed";
        EXPECT_TRUE(picker->isVisible());
        // The field is asked for again instead of using `search`, because that reference would
        // dangle if the picker had replaced its field.
        EXPECT_EQ(picker->searchField().text(), u"Ger"_s);
        EXPECT_EQ(QApplication::focusWidget(), &picker->searchField())
            << focusStopName(QApplication::focusWidget());
    }
}

} // namespace

/*
 * Drives the writing styles page and its editor sheet through clicks, keys and focus changes, then
 * checks the outcome in the widgets and in the model's preferences. The fixture makes a fresh
 * model for each test; custom styles go into it before showView() builds the page, and view stays
 * null until then. Widgets are found by object name, so those names are part of what the tests
 * hold fixed. Queued work is delivered by processPendingEvents() between an action and the checks
 * that depend on it. Tests that follow the keyboard focus start from showActiveView() instead.
 */
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {

class WritingStyleViewDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication, and a plain QCoreApplication fails this cast. A skip in
        // SetUp keeps the test body from running, but TearDown still runs, with window and model
        // still empty.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
    }
    void TearDown() override
    {
        // The view was built on a reference to the model and is a child of the window, so the
        // window has to go first. The other order would leave a live page referring to a destroyed
        // model.
        window.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    // The page inside a window of its own, as the main window holds it.
    void showView()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the view as its parent, and view is only a borrowed pointer. With the
        // margins at zero the page gets the window's whole width and height, so the size set below
        // is also the size of the page's screenshots.
        view = new WritingStyleView(*model, window.get());
        layout->addWidget(view);
        new AppFocusScope(window.get());
        window->resize(900, 1500);
        window->show();
        processPendingEvents();
    }

    // Takes counts from 0 to 5, since there are only five names to index. The ASSERT inside the
    // loop ends this helper and not the calling test, so a refused save is reported while the test
    // goes on.
    void addCustomStyles(int count)
    {
        const QStringList names {u"Friendly e-mail"_s, u"Meeting notes"_s, u"Tweet"_s,
            u"Formal letter"_s, u"Code review"_s};
        // A false result from saveWritingStyle() means that the style was stored. Index 2, for
        // example, stores "Tweet" with instructions that begin "Rewrite the text as tweet, keeping
        // every fact".
        for (int index = 0; index < count; ++index)
            ASSERT_FALSE(model->saveWritingStyle(
                CustomWritingStyle::withNewID(names[index],
                    u"Rewrite the text as %1, keeping every fact and the speaker's voice."_s.arg(
                        names[index].toLower())),
                false));
        processPendingEvents();
    }

    // Searches the page at any depth and gives null when no button has the name, which is how the
    // delete test sees that a card is gone. It needs showView() to have run.
    QAbstractButton *button(const QString &name) const
    {
        return view->findChild<QAbstractButton *>(name);
    }
    QList<QWidget *> cards() const
    {
        return view->findChildren<QWidget *>(u"writing-style.card"_s);
    }

    // The parameter hides the method of the same name, hence this->button. The check is an EXPECT
    // because an ASSERT returns without a value and cannot be used in a function that returns a
    // reference. Once the sheet may have closed, ask view->editor() again instead of using the
    // reference.
    WritingStyleEditor &openEditor(const QString &button)
    {
        this->button(button)->click();
        processPendingEvents();
        EXPECT_TRUE(view->editor());
        return *view->editor();
    }
    // Sets both fields directly and replaces whatever they held, with no key events, so neither
    // the focus nor an active window matters. An empty name clears that field.
    static void type(WritingStyleEditor &editor, const QString &name, const QString &instructions)
    {
        editor.findChild<QLineEdit *>(u"writing-style.editor.name"_s)->setText(name);
        editor.findChild<QPlainTextEdit *>(u"writing-style.editor.instructions"_s)
            ->setPlainText(instructions);
    }

    void expectLooksLike(QWidget &widget, const QString &name)
    {
        // Pending layout and text changes have to land before the picture is taken. grab() renders
        // the widget itself rather than the screen, so the window need not be active or uncovered.
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            widget.grab().toImage(), u"TextProcessing/WritingStylesPage/Screenshots"_s, name));
    }

    // False for a missing widget as well as for a hidden one. isVisible() also depends on the
    // parents, so the answer is false for everything while the window is closed.
    bool shows(const QString &name) const
    {
        const auto *widget = view->findChild<QWidget *>(name);
        return widget && widget->isVisible();
    }

    // Shows the page in the active window.
    void showActiveView()
    {
        showView();
        // Focus checks need an active window, as QApplication::focusWidget() names a widget only
        // while its window has the keyboard focus.
        ASSERT_TRUE(activateAndWait(*window));
    }

    std::unique_ptr<AppModel> model;
    // Declared after model, so it is also destroyed before it if no explicit reset has run.
    std::unique_ptr<QWidget> window;
    WritingStyleView *view = nullptr;
};

} // namespace Quillo

namespace {

using namespace Quillo;

TEST_F(WritingStyleViewDesktopTest, WithoutCustomStylesTheSectionShowsItsEmptyCard)
{
    showView();
    EXPECT_TRUE(shows(u"writing-style.empty"_s));
    // The four are the built-in styles; the empty card goes by another name and is not counted.
    EXPECT_EQ(cards().size(), 4);
    EXPECT_TRUE(button(u"writing-style.add"_s)->isEnabled());
    EXPECT_TRUE(button(u"writing-style.correction"_s)->isChecked());
}

TEST_F(WritingStyleViewDesktopTest, FiveCustomStylesFillRowsOfThreeAndTwoInStoredOrder)
{
    addCustomStyles(5);
    // The IDs are created while the styles are saved, so they are read back from the preferences.
    // Selecting a custom style means that no built-in card may be checked below.
    ASSERT_FALSE(model->selectWritingStyle(model->preferences().writingStyles.customModes[1].id));
    showView();
    EXPECT_FALSE(shows(u"writing-style.empty"_s));
    QList<QPoint> places;
    for (const CustomWritingStyle &style : model->preferences().writingStyles.customModes) {
        // The select button sits directly in its card, so its parent is the card. pos() is
        // relative to the card's own parent, and the comparisons below therefore rely on all five
        // cards sharing one.
        const QWidget *card = button(u"writing-style.custom."_s + style.id)->parentWidget();
        places.append(card->pos());
    }
    ASSERT_EQ(places.size(), 5);
    // Three cards to a row put indexes 0 to 2 on the first row and 3 and 4 on the second. Index 3
    // starts a row, so it lies below index 0 at the same x.
    EXPECT_EQ(places[0].y(), places[2].y());
    EXPECT_EQ(places[3].y(), places[4].y());
    EXPECT_GT(places[3].y(), places[0].y());
    EXPECT_LT(places[0].x(), places[1].x());
    EXPECT_LT(places[1].x(), places[2].x());
    EXPECT_EQ(places[3].x(), places[0].x());

    int checked = 0;
    // The name prefix also matches the trailing period switch. It is off in fresh preferences, so
    // the one checked button has to be the selected card; a default of on would raise the count to
    // 2.
    for (const QAbstractButton *select : view->findChildren<QAbstractButton *>()) {
        if (select->objectName().startsWith(u"writing-style."_s) && select->isChecked()) {
            ++checked;
            EXPECT_EQ(select->accessibleDescription(), L10n::string(u"writing_style.selected"));
        }
    }
    EXPECT_EQ(checked, 1);
    expectLooksLike(*view, u"writing-styles-custom"_s);
}

TEST_F(WritingStyleViewDesktopTest, ACardSelectsItsStyleThroughTheModel)
{
    addCustomStyles(1);
    showView();
    // The checks follow without a turn of the event loop, so the choice must be stored and both
    // cards updated by the time click() returns.
    button(u"writing-style.deep"_s)->click();
    EXPECT_EQ(model->preferences().writingStyles.selectedID, u"deep"_s);
    EXPECT_TRUE(button(u"writing-style.deep"_s)->isChecked());
    EXPECT_FALSE(button(u"writing-style.correction"_s)->isChecked());

    dictation->state().setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(button(u"writing-style.light"_s)->isEnabled());
    EXPECT_FALSE(button(u"writing-style.add"_s)->isEnabled());
    EXPECT_FALSE(button(u"writing-style.remove-trailing-period"_s)->isEnabled());
    EXPECT_TRUE(shows(u"writing-style.busy"_s));
    // A disabled button ignores click(), so select() is called directly to reach the page's own
    // refusal. The later call, once idle, must both store the choice and clear this message.
    view->select(u"light"_s);
    EXPECT_EQ(view->errorMessage(), L10n::string(u"writing_style.error.busy"));
    EXPECT_TRUE(shows(u"writing-style.error"_s));
    setPhase(DictationPhase::idle());
    EXPECT_FALSE(shows(u"writing-style.busy"_s));
    view->select(u"light"_s);
    EXPECT_TRUE(view->errorMessage().isEmpty());
    EXPECT_EQ(model->preferences().writingStyles.selectedID, u"light"_s);
}

// The page's and the editor's error lines say their reasons in the interface language in force,
// also when it changes while they show.
TEST_F(WritingStyleViewDesktopTest, ErrorLinesFollowALanguageChange)
{
    showView();
    // The editor has to open before dictation starts, because the add button is disabled while
    // listening. Saving with no name then puts an error in the sheet, and select() puts one on the
    // page, so both lines are showing when the language changes.
    WritingStyleEditor &editor = openEditor(u"writing-style.add"_s);
    type(editor, QString(), u"Short sentences."_s);
    editor.findChild<QAbstractButton *>(u"writing-style.editor.save"_s)->click();
    processPendingEvents();
    dictation->state().setPhase(DictationPhase::listening());
    processPendingEvents();
    view->select(u"light"_s);
    const auto *pageError = view->findChild<QLabel *>(u"writing-style.error"_s);
    const auto *editorError = editor.findChild<QLabel *>(u"writing-style.editor.error"_s);
    ASSERT_EQ(pageError->text(), L10n::string(u"writing_style.error.busy"));
    ASSERT_EQ(editorError->text(), L10n::string(u"writing_style.error.emptyName"));
    // Kept to prove that the German text differs. If both languages gave the same words, the
    // comparisons after the change would pass even with labels that never updated.
    const QString englishBusy = pageError->text();

    model->setInterfaceLanguage(InterfaceLanguage::german);
    processPendingEvents();
    ASSERT_NE(L10n::string(u"writing_style.error.busy"), englishBusy);
    EXPECT_EQ(pageError->text(), L10n::string(u"writing_style.error.busy"));
    EXPECT_EQ(view->errorMessage(), L10n::string(u"writing_style.error.busy"));
    EXPECT_EQ(editorError->text(), L10n::string(u"writing_style.error.emptyName"));
    EXPECT_EQ(editor.errorMessage(), L10n::string(u"writing_style.error.emptyName"));
}

TEST_F(WritingStyleViewDesktopTest, DeletingAsksFirstAndCancelKeepsTheStyle)
{
    addCustomStyles(2);
    // A copy, because the stored entry is deleted further down while its ID and name are still
    // needed.
    const CustomWritingStyle first = model->preferences().writingStyles.customModes[0];
    ASSERT_FALSE(model->selectWritingStyle(first.id));
    showView();
    // The answer has to be in place before the click, which asks the question and acts on the
    // reply before it returns.
    ConfirmationAlert::setNextAnswer(false);
    // The delete button has the same name on each card, so the search starts from the card that
    // holds this style's select button.
    button(u"writing-style.custom."_s + first.id)
        ->parentWidget()
        ->findChild<QAbstractButton *>(u"writing-style.delete"_s)
        ->click();
    ASSERT_TRUE(ConfirmationAlert::lastQuestion());
    EXPECT_EQ(ConfirmationAlert::lastQuestion()->message,
        L10n::format(u"writing_style.delete.detail", {first.name}));
    EXPECT_EQ(model->preferences().writingStyles.customModes.size(), 2);

    // The style being deleted is also the selected one, so this deletion must move the selection
    // as well; it lands on correction.
    ConfirmationAlert::setNextAnswer(true);
    button(u"writing-style.custom."_s + first.id)
        ->parentWidget()
        ->findChild<QAbstractButton *>(u"writing-style.delete"_s)
        ->click();
    processPendingEvents();
    EXPECT_EQ(model->preferences().writingStyles.customModes.size(), 1);
    EXPECT_FALSE(button(u"writing-style.custom."_s + first.id));
    EXPECT_TRUE(button(u"writing-style.correction"_s)->isChecked()) << "the selection falls back";
}

TEST_F(WritingStyleViewDesktopTest, LongInstructionsShowThreeLines)
{
    // Forty sentences of 24 characters and 39 spaces make 999 characters, far more than three
    // lines of a card can hold.
    ASSERT_FALSE(
        model->saveWritingStyle(CustomWritingStyle::withNewID(u"Long"_s,
                                    QStringList(40, u"Keep it short and clear."_s).join(u' ')),
            false));
    showView();
    const auto *instructions = view->findChild<QLabel *>(u"writing-style.instructions"_s);
    ASSERT_TRUE(instructions);
    const int lineSpacing = instructions->fontMetrics().lineSpacing();
    // The bound is 66 pixels or three lines of the font in use, whichever is more: a line spacing
    // of 20 gives 66, one of 24 gives 72.
    EXPECT_LE(instructions->height(), std::max(66, 3 * lineSpacing));
    EXPECT_TRUE(instructions->text().endsWith(u"…"_s));
}

TEST_F(WritingStyleViewDesktopTest, TheEditorSavesThroughTheModelAndShowsItsRefusals)
{
    showView();
    WritingStyleEditor &editor = openEditor(u"writing-style.add"_s);
    EXPECT_EQ(editor.windowTitle(), L10n::string(u"writing_style.editor.add"));
    EXPECT_EQ(editor.size(), QSize(520, 520));
    EXPECT_TRUE(editor.value().name.isEmpty());
    EXPECT_TRUE(editor.value().instructions.isEmpty());

    type(editor, QString(), u"Short sentences."_s);
    editor.findChild<QAbstractButton *>(u"writing-style.editor.save"_s)->click();
    processPendingEvents();
    // An ASSERT, since the lines below go on using the same editor and would have nothing to work
    // with if the sheet had closed.
    ASSERT_TRUE(view->editor()) << "a refused save keeps the sheet";
    EXPECT_EQ(editor.errorMessage(), L10n::string(u"writing_style.error.emptyName"));
    EXPECT_TRUE(editor.findChild<QLabel *>(u"writing-style.editor.error"_s)->isVisible());
    expectLooksLike(editor, u"writing-style-editor-error"_s);

    // The refused sheet is used again, which shows that an error does not block a later save. Both
    // fields are filled anew because type() replaces the two together.
    type(editor, u"Chat"_s, u"Short sentences."_s);
    editor.findChild<QAbstractButton *>(u"writing-style.editor.save"_s)->click();
    processPendingEvents();
    EXPECT_FALSE(view->editor());
    ASSERT_EQ(model->preferences().writingStyles.customModes.size(), 1);
    // The new style's ID is not known to the test beforehand, so it is taken from the model to
    // find the card that must now be on the page.
    const CustomWritingStyle saved = model->preferences().writingStyles.customModes[0];
    EXPECT_EQ(saved.name, u"Chat"_s);
    EXPECT_TRUE(button(u"writing-style.custom."_s + saved.id));
}

TEST_F(WritingStyleViewDesktopTest, EditingStartsFromTheStoredStyleAndCancelKeepsIt)
{
    addCustomStyles(1);
    const CustomWritingStyle stored = model->preferences().writingStyles.customModes[0];
    showView();
    auto *card = button(u"writing-style.custom."_s + stored.id)->parentWidget();
    card->findChild<QAbstractButton *>(u"writing-style.edit"_s)->click();
    processPendingEvents();
    ASSERT_TRUE(view->editor());
    WritingStyleEditor &editor = *view->editor();
    EXPECT_EQ(editor.windowTitle(), L10n::string(u"writing_style.editor.edit"));
    // Compares the whole style and not only its name, so the sheet must carry over everything that
    // equality covers.
    EXPECT_EQ(editor.value(), stored);
    type(editor, u"Something else"_s, u"Other instructions."_s);
    editor.findChild<QAbstractButton *>(u"writing-style.editor.cancel"_s)->click();
    processPendingEvents();
    EXPECT_FALSE(view->editor());
    // Comparing with a list of one rules out a changed style and an added one at the same time.
    EXPECT_EQ(model->preferences().writingStyles.customModes, QList {stored});
}

// Return saves from the editor's fields, its one key; on the focused Cancel it presses Cancel.
TEST_F(WritingStyleViewDesktopTest, ReturnSavesFromTheFieldsAndCancelsOnCancel)
{
    addCustomStyles(1);
    const CustomWritingStyle stored = model->preferences().writingStyles.customModes[0];
    showActiveView();
    RealKeyboard keyboard;
    // The return type is spelled out because a lambda would otherwise deduce a plain value and try
    // to copy the editor. Each call finds the card again by the style's ID and leaves a changed
    // name in the sheet, so saving and cancelling end in different stored names.
    const auto editStored = [&]() -> WritingStyleEditor & {
        auto *card = button(u"writing-style.custom."_s + stored.id)->parentWidget();
        card->findChild<QAbstractButton *>(u"writing-style.edit"_s)->click();
        processPendingEvents();
        EXPECT_TRUE(view->editor());
        EXPECT_TRUE(activateAndWait(*view->editor()));
        type(*view->editor(), u"Renamed"_s, stored.instructions);
        return *view->editor();
    };

    // The draft already reads "Renamed" here. Had Return saved instead of pressing Cancel, the
    // stored list would no longer equal the original style.
    editStored().findChild<QAbstractButton *>(u"writing-style.editor.cancel"_s)->setFocus(
        Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_FALSE(view->editor());
    EXPECT_EQ(model->preferences().writingStyles.customModes, QList {stored});

    editStored().findChild<QLineEdit *>(u"writing-style.editor.name"_s)->setFocus(
        Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_FALSE(view->editor());
    ASSERT_EQ(model->preferences().writingStyles.customModes.size(), 1);
    EXPECT_EQ(model->preferences().writingStyles.customModes[0].name, u"Renamed"_s);
}

TEST_F(WritingStyleViewDesktopTest, ClosingTheWindowDropsTheDraftEveryTime)
{
    showView();
    // The second round shows that closing leaves the page able to open a new sheet. close() merely
    // hides a widget that is not set to delete itself, so show() brings back the same window and
    // view.
    for (int round = 0; round < 2; ++round) {
        WritingStyleEditor &editor = openEditor(u"writing-style.add"_s);
        type(editor, u"Draft"_s, u"Never stored."_s);
        window->close();
        processPendingEvents();
        EXPECT_FALSE(view->editor()) << round;
        window->show();
        processPendingEvents();
    }
    EXPECT_TRUE(model->preferences().writingStyles.customModes.isEmpty());
}

// A click on the switch stores the choice; the switch stays the same control, with the focus.
TEST_F(WritingStyleViewDesktopTest, ClickingTheTrailingPeriodSwitchKeepsTheSwitch)
{
    showActiveView();
    // A QPointer turns null when its object is destroyed, so a page that rebuilt the switch
    // instead of updating it would be caught by the ASSERT in the loop.
    const QPointer<QAbstractButton> toggle = button(u"writing-style.remove-trailing-period"_s);
    // The setting starts off, so the first click must turn it on and the second off again.
    for (const bool expected : {true, false}) {
        // A simulated mouse press gives the switch the focus as a user's click does. Calling
        // click() would toggle it but leave the focus where it was.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        processPendingEvents();
        ASSERT_TRUE(toggle) << expected;
        EXPECT_EQ(model->preferences().removeTrailingPeriod, expected);
        EXPECT_EQ(toggle->isChecked(), expected);
        EXPECT_EQ(QApplication::focusWidget(), toggle);
    }
}

// What happens while the control has the focus: the Space key is pressed on it, or a dictation
// starts and ends.
enum class FocusedChange { space, dictation };

struct KeptFocusCase
{
    // Becomes the last part of the test's name, so it must be unique and consist of letters and
    // digits.
    const char *name;
    // Object name of the control, held as a pointer to a literal, which outlives the test cases.
    const char16_t *control;
    FocusedChange change;
};

class WritingStyleFocusDesktopTest
    : public WritingStyleViewDesktopTest
    , public ::testing::WithParamInterface<KeptFocusCase>
{ };

// What a control does, or a dictation starting and ending, leaves the keyboard focus on the
// control, and Tab goes on from there.
TEST_P(WritingStyleFocusDesktopTest, TheFocusStaysOnTheControl)
{
    const KeptFocusCase &c = GetParam();
    addCustomStyles(2);
    showActiveView();
    const QPointer<QAbstractButton> control = button(QString::fromUtf16(c.control));
    ASSERT_TRUE(control);
    control->setFocus(Qt::TabFocusReason);
    // Going forward and back records the next stop before anything changes and shows that the way
    // back leads to the control. The final Tab is compared with this recorded widget.
    QTest::keyClick(control, Qt::Key_Tab);
    const QPointer<QWidget> next = QApplication::focusWidget();
    ASSERT_NE(next, control);
    QTest::keyClick(next, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), control);

    switch (c.change) {
    case FocusedChange::space:
        QTest::keyClick(control, Qt::Key_Space);
        break;
    case FocusedChange::dictation:
        setPhase(DictationPhase::listening());
        processPendingEvents();
        ASSERT_TRUE(control);
        // Qt moves the focus away from a widget that becomes disabled, so staying on the control
        // takes more than leaving it alone: the focus has to be back once the phase is idle again.
        EXPECT_FALSE(control->isEnabled());
        setPhase(DictationPhase::idle());
        break;
    }
    processPendingEvents();
    ASSERT_TRUE(control) << "the same control";
    EXPECT_EQ(QApplication::focusWidget(), control);
    // next is guarded too. If the neighbouring control had been replaced, it would be null and
    // could not match the widget that Tab reaches.
    QTest::keyClick(control, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

// Correction is the default selection, so its case presses Space on a card that is already
// checked. The add button is tried only with a dictation, since Space would open the editor and
// take the focus with it.
INSTANTIATE_TEST_SUITE_P(Controls, WritingStyleFocusDesktopTest,
    ::testing::Values(KeptFocusCase {"SpaceOnACard", u"writing-style.light", FocusedChange::space},
        KeptFocusCase {"SpaceOnTheSelectedCard", u"writing-style.correction", FocusedChange::space},
        KeptFocusCase {
            "SpaceOnTheSwitch", u"writing-style.remove-trailing-period", FocusedChange::space},
        KeptFocusCase {"DictationOnACard", u"writing-style.deep", FocusedChange::dictation},
        KeptFocusCase {"DictationOnTheAddButton", u"writing-style.add", FocusedChange::dictation}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WritingStyleViewDesktopTest, InArabic)
{
    TemporaryResourceFolder resources;
    // Only interface texts come from this table. The custom styles keep the English names and
    // instructions of addCustomStyles(), so the page picture mixes both writing directions.
    resources.writeTable(u"ar"_s,
        {{u"writing_style.title"_s, u"أساليب الكتابة"_s},
            {u"writing_style.subtitle"_s, u"اختر كيف يُنقّح النص المملى قبل إدراجه."_s},
            {u"writing_style.presets"_s, u"الأساليب"_s}, {u"writing_style.custom"_s, u"أساليبك"_s},
            {u"writing_style.add"_s, u"إضافة أسلوب"_s},
            {u"writing_style.direct.title"_s, u"مباشر"_s},
            {u"writing_style.correction.title"_s, u"تصحيح"_s},
            {u"writing_style.light.title"_s, u"تحرير خفيف"_s},
            {u"writing_style.deep.title"_s, u"تحرير عميق"_s},
            {u"writing_style.example"_s, u"مثال"_s}, {u"writing_style.edit"_s, u"تعديل"_s},
            {u"writing_style.enhancements"_s, u"تحسينات"_s},
            {u"writing_style.trailing_period.title"_s, u"إزالة النقطة الأخيرة"_s},
            {u"writing_style.trailing_period.detail"_s, u"يحذف النقطة في نهاية الإملاء."_s},
            {u"writing_style.translation_note"_s, u"تُدرج الترجمات كما تُرجمت، أيًّا كان الأسلوب."_s},
            {u"writing_style.direct.detail"_s, u"كلماتك كما تُعرّفت، دون أي إعادة صياغة."_s},
            {u"writing_style.correction.detail"_s, u"يصحح علامات الترقيم والأخطاء الواضحة."_s},
            {u"writing_style.light.detail"_s, u"يحذف الحشو والتكرار ويسلّس الجمل قليلًا."_s},
            {u"writing_style.deep.detail"_s, u"يعيد صياغة النص نثرًا واضحًا ومنظمًا."_s},
            {u"writing_style.direct.example"_s, u"اممم أظن أننا نلتقي الثلاثاء الساعة عشرة"_s},
            {u"writing_style.correction.example"_s, u"أظن أننا نلتقي الثلاثاء الساعة العاشرة."_s},
            {u"writing_style.light.example"_s, u"لنلتقِ الثلاثاء الساعة العاشرة."_s},
            {u"writing_style.deep.example"_s, u"موعدنا الثلاثاء في العاشرة."_s},
            {u"writing_style.editor.add"_s, u"أسلوب جديد"_s}, {u"writing_style.name"_s, u"الاسم"_s},
            {u"writing_style.name.limit"_s, u"حتى 40 حرفًا."_s},
            {u"writing_style.instructions"_s, u"التعليمات"_s},
            {u"writing_style.instructions.limit"_s, u"حتى 2000 حرف."_s},
            {u"writing_style.editor.boundary"_s, u"تغيّر تعليماتك الصياغة فقط، ويبقى المعنى."_s},
            {u"writing_style.error.emptyName"_s, u"أدخل اسمًا لهذا الأسلوب."_s},
            {u"common.cancel"_s, u"إلغاء"_s}, {u"common.save"_s, u"حفظ"_s}});
    // The directory is set before the language so that the switch to Arabic can find the table
    // just written.
    L10n::setResourceDirectory(resources.path());
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    addCustomStyles(5);
    showView();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(*view, u"writing-styles-custom-arabic"_s);
    WritingStyleEditor &editor = openEditor(u"writing-style.add"_s);
    // Saving the untouched sheet is refused for its empty name, which brings up the error line for
    // the picture.
    editor.save();
    expectLooksLike(editor, u"writing-style-editor-error-arabic"_s);
}

} // namespace

/*
 * Drives the translation page and its language picker as a user would, by clicks, keys and the
 * wheel, and checks the result in the widgets and in the model's preferences. The fixture holds
 * one model and one page built on it; showView() has to come before anything that looks up a
 * widget, and openPicker() before anything that reads the list. Widgets are found by object name,
 * and a row's name ends in its language code. Changes may reach the screen through the event loop,
 * so most steps let pending events run before they check. Tests that follow the focus activate the
 * window first.
 */
#include "TextProcessing/TranslationPage/TranslationView.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FocusInView.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {

class TranslationViewDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
        // A known start: a refused choice leaves German in place, and an accepted one changes it
        // to French.
        model->setTranslationTargetLanguage(TranslationTargetLanguage::german);
    }
    void TearDown() override
    {
        // The page was built on a reference to the model and has to go first.
        view.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    // The page as the main window makes it anew for each visit and each interface language.
    void showView()
    {
        // The old page is gone before the new one is made, so two pages never follow the model at
        // once.
        view.reset();
        view = std::make_unique<TranslationView>(*model);
        new AppFocusScope(view.get());
        view->resize(860, 760);
        view->show();
        processPendingEvents();
    }

    // Opens the picker through the language button, as a user does. The reference holds until the
    // picker is closed; after that languagePicker() is null and the next opening needs a new call.
    TranslationLanguagePicker &openPicker()
    {
        view->findChild<QAbstractButton *>(u"translation.target"_s)->click();
        processPendingEvents();
        EXPECT_TRUE(view->languagePicker());
        return *view->languagePicker();
    }

    // The languages the open picker lists, in order.
    QStringList listedCodes() const
    {
        QStringList codes;
        for (const QAbstractButton *row :
            view->languagePicker()->findChildren<QAbstractButton *>()) {
            // isVisibleTo() tells whether a row was hidden by the filter; rows that are merely
            // scrolled out of view still count. The prefix is 21 characters long, so mid(21) turns
            // "translation.language.fr" into "fr".
            if (row->objectName().startsWith(u"translation.language."_s)
                && row->isVisibleTo(view->languagePicker()))
                codes.append(row->objectName().mid(21));
        }
        return codes;
    }

    void expectLooksLike(QWidget &widget, const QString &name)
    {
        // Layout and repainting still in the queue would otherwise be missing from the picture.
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            widget.grab().toImage(), u"TextProcessing/TranslationPage/Screenshots"_s, name));
    }

    bool shows(const QString &name) const
    {
        // A widget that was never made counts as not shown, and so does one inside a hidden
        // parent.
        const auto *widget = view->findChild<QWidget *>(name);
        return widget && widget->isVisible();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<TranslationView> view;
};

} // namespace Quillo

namespace {

using namespace Quillo;

TEST_F(TranslationViewDesktopTest, ShowsTheTargetItsExplanationAndTheTranslationShortcuts)
{
    showView();
    const auto *button = view->findChild<QAbstractButton *>(u"translation.target"_s);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->accessibleName(),
        L10n::format(
            u"translation.target_label", {displayName(TranslationTargetLanguage::german)}));
    // The model starts with one shortcut for translation, and each shortcut has its own key caps.
    // The next test builds on both facts.
    EXPECT_EQ(view->findChildren<QWidget *>(u"shortcut.key-caps"_s).size(), 1);
    EXPECT_FALSE(shows(u"translation.busy"_s));
    expectLooksLike(*view, u"translation-page"_s);

    int wanted = 0;
    // The page does not open the settings itself but asks for them by signal, once for each click.
    QObject::connect(
        view.get(), &TranslationView::shortcutSettingsRequested, [&wanted] { ++wanted; });
    view->findChild<QAbstractButton *>(u"translation.change-shortcut"_s)->click();
    EXPECT_EQ(wanted, 1);
}

TEST_F(TranslationViewDesktopTest, TheShortcutCardFollowsTheTranslationShortcuts)
{
    showView();
    // Index 0 is the only translation shortcut, so the card is left with none and has to say so.
    ASSERT_TRUE(model->removeShortcut(ShortcutAction::translation, 0));
    // Key caps shown before are dropped on the next turn.
    processPendingEvents();
    EXPECT_TRUE(shows(u"translation.shortcut-unassigned"_s));
    EXPECT_TRUE(view->findChildren<QWidget *>(u"shortcut.key-caps"_s).isEmpty());
    // With no index given, the shortcut is added and none is replaced, which is why two calls end
    // in two sets of key caps.
    ASSERT_TRUE(model->updateShortcut(
        {quint16(40), ShortcutModifiers::command, u"K"_s}, ShortcutAction::translation, {}));
    ASSERT_TRUE(model->updateShortcut(
        {quint16(2), ShortcutModifiers::control | ShortcutModifiers::option, u"D"_s},
        ShortcutAction::translation, {}));
    processPendingEvents();
    EXPECT_FALSE(shows(u"translation.shortcut-unassigned"_s));
    EXPECT_EQ(view->findChildren<QWidget *>(u"shortcut.key-caps"_s).size(), 2);
}

TEST_F(TranslationViewDesktopTest, ThePickerFiltersAndStartsAfreshAtEveryOpening)
{
    showView();
    TranslationLanguagePicker &picker = openPicker();
    EXPECT_EQ(picker.size(), QSize(420, 480));
    EXPECT_EQ(listedCodes().size(), 60);
    // Setting the text is enough to filter the list; no key has to be pressed.
    picker.searchField().setText(u"de"_s);
    EXPECT_TRUE(listedCodes().contains(u"de"_s));
    EXPECT_LT(listedCodes().size(), 60);
    expectLooksLike(picker, u"translation-picker-filtered"_s);

    picker.searchField().setText(u"zz-nothing"_s);
    EXPECT_TRUE(listedCodes().isEmpty());
    EXPECT_TRUE(picker.findChild<QLabel *>(u"translation.language-empty"_s)->isVisible());
    // The field has to stay usable when nothing matches, or the query could not be corrected.
    EXPECT_TRUE(picker.searchField().isEnabled());

    // The reference must not be used after this, since the page lets go of a closed picker. The
    // second opening is read through its own reference.
    picker.close();
    processPendingEvents();
    EXPECT_FALSE(view->languagePicker());
    TranslationLanguagePicker &again = openPicker();
    EXPECT_TRUE(again.searchField().text().isEmpty());
    EXPECT_EQ(listedCodes().size(), 60);
}

TEST_F(TranslationViewDesktopTest, ThePickerOpensAboveItsButtonWhenTheWindowSitsLow)
{
    showView();
    // The available geometry leaves out panels and docks, where the picker must not open either.
    const QRect screen = view->screen()->availableGeometry();
    const QWidget *button = view->findChild<QAbstractButton *>(u"translation.target"_s);
    for (const bool low : {false, true}) {
        SCOPED_TRACE(low ? "low on the screen" : "high on the screen");
        // The language button 100 points above the screen's bottom, or near its top.
        const QPoint buttonAt = button->mapTo(view.get(), QPoint());
        // The button's offset inside the page is subtracted so that the button, not the window,
        // lands at the wanted height. With the button 300 points down the page, the high case
        // moves the window to 260 points above the screen's top edge.
        view->move(screen.left() + 40,
            low ? screen.bottom() - 100 - buttonAt.y() : screen.top() + 40 - buttonAt.y());
        processPendingEvents();
        // Taken after the move and in screen coordinates, the same ones the picker's geometry uses
        // as a window of its own.
        const QRect anchor(button->mapToGlobal(QPoint()), button->size());
        const QRect popover = openPicker().geometry();
        EXPECT_TRUE(screen.contains(popover)) << popover.y() << " " << popover.height();
        // The picker is 480 points high and has 100 points below the button in the low case, so it
        // has to open upwards. QRect::bottom() is the last row inside: a picker at y 100 ends at
        // 579.
        if (low)
            EXPECT_LE(popover.bottom(), anchor.top());
        else
            EXPECT_GE(popover.top(), anchor.bottom());
        // Closed before the window moves again, so that the next round opens a new picker at the
        // new place.
        view->languagePicker()->close();
        processPendingEvents();
    }
}

TEST_F(TranslationViewDesktopTest, AChoiceReachesTheModelAndClosesThePicker)
{
    showView();
    openPicker();
    // click() works without scrolling the row into view first.
    view->languagePicker()->findChild<QAbstractButton *>(u"translation.language.fr"_s)->click();
    processPendingEvents();
    EXPECT_FALSE(view->languagePicker());
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::french);
    // The button has to follow the preference, since its accessible name carries the chosen
    // language.
    EXPECT_EQ(view->findChild<QAbstractButton *>(u"translation.target"_s)->accessibleName(),
        L10n::format(
            u"translation.target_label", {displayName(TranslationTargetLanguage::french)}));
}

TEST_F(TranslationViewDesktopTest, DuringADictationTheButtonIsDisabledAndALockLineEndsThePage)
{
    showView();
    // Opened before the dictation starts, so that rows already on the screen have to be locked as
    // well.
    openPicker();
    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(view->findChild<QAbstractButton *>(u"translation.target"_s)->isEnabled());
    auto *row = view->languagePicker()->findChild<QAbstractButton *>(u"translation.language.fr"_s);
    // A disabled button ignores click(), which is why the choice below is sent as the picker's own
    // signal.
    EXPECT_FALSE(row->isEnabled());
    // A choice that still reaches the model is refused, and the picker closes all the same.
    Q_EMIT view->languagePicker()->languageChosen(TranslationTargetLanguage::french);
    view->languagePicker()->close();
    processPendingEvents();
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::german);

    auto *busy = view->findChild<QWidget *>(u"translation.busy"_s);
    ASSERT_TRUE(shows(u"translation.busy"_s));
    const QLayout *column = busy->parentWidget()->layout();
    // The stretch is an item of the layout too and takes the last index. In a column of six items
    // it is number 5, and the lock line has to be number 4.
    EXPECT_EQ(column->indexOf(busy), column->count() - 2) << "last, before the closing stretch";

    // No events are processed after this: the button and the lock line have to follow the phase at
    // once.
    setPhase(DictationPhase::idle());
    EXPECT_TRUE(view->findChild<QAbstractButton *>(u"translation.target"_s)->isEnabled());
    EXPECT_FALSE(shows(u"translation.busy"_s));
}

// The language is chosen from the keyboard and the mouse: Space opens the list, a click on a row
// chooses, and the focus is back on the language button, from which Tab goes on.
TEST_F(TranslationViewDesktopTest, ChoosingALanguageKeepsTheFocusOnTheLanguageButton)
{
    showView();
    // Without an active window QApplication::focusWidget() is null and the key checks would have
    // nothing to look at.
    ASSERT_TRUE(activateAndWait(*view));
    // Becomes null if the button is deleted, so the test can tell a button that was kept from one
    // that was made anew with the same name.
    const QPointer<QAbstractButton> button
        = view->findChild<QAbstractButton *>(u"translation.target"_s);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Tab);
    // Remembered to compare with at the end: after the choice, Tab must lead to this same widget.
    // The way back by Backtab also returns the focus to the button for the next step.
    QWidget *const next = QApplication::focusWidget();
    ASSERT_NE(next, button);
    QTest::keyClick(next, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), button);

    QTest::keyClick(button, Qt::Key_Space);
    processPendingEvents();
    ASSERT_TRUE(view->languagePicker());
    auto *french
        = view->languagePicker()->findChild<QAbstractButton *>(u"translation.language.fr"_s);
    QTest::mouseClick(french, Qt::LeftButton, {}, french->rect().center());
    processPendingEvents();
    // The window system may hand the activation back some time after the picker closes, so it is
    // waited for before the focus is read.
    ASSERT_TRUE(processEventsUntil([&] { return view->isActiveWindow(); }));
    EXPECT_FALSE(view->languagePicker());
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::french);
    ASSERT_TRUE(button) << "the same button shows the new language";
    // This asks the page for its own focus widget; the Tab press after it shows that the keyboard
    // really goes on from there.
    EXPECT_EQ(view->focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

// From the picker's search the keyboard goes straight to the languages that match it: Tab, Down
// or Return comes to the first of them, in view, and Space chooses it. A language focused when a
// dictation starts keeps the focus through it.
TEST_F(TranslationViewDesktopTest, TheKeyboardGoesFromTheSearchToTheMatchingLanguages)
{
    showView();
    ASSERT_TRUE(activateAndWait(*view));
    // Each key gets a picker of its own, because the search text and the focus of the round before
    // would change the result.
    for (const int key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}) {
        TranslationLanguagePicker &picker = openPicker();
        QTest::keyClicks(&picker.searchField(), u"Fren"_s);
        // The expected row is read from the filtered list. If nothing matched, value(0) gives an
        // empty code and the name comparison fails, where an index would be out of range.
        const QString first = u"translation.language."_s + listedCodes().value(0);
        QTest::keyClick(&picker.searchField(), Qt::Key(key));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), first) << key;
        // Focus alone is not enough: the row also has to be scrolled to where the user can see it.
        EXPECT_TRUE(liesInVisiblePart(*focused)) << key;
        picker.close();
        processPendingEvents();
    }

    TranslationLanguagePicker &picker = openPicker();
    QTest::keyClicks(&picker.searchField(), u"Fren"_s);
    QTest::keyClick(&picker.searchField(), Qt::Key_Tab);
    QWidget *french = QApplication::focusWidget();
    ASSERT_EQ(french->objectName(), u"translation.language.fr"_s);
    // From here the focused row is disabled, and Qt moves the focus away from a disabled widget.
    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(french->isEnabled());
    // Which widget holds the focus during the dictation is left open. It has to be inside the
    // picker, or the keyboard would be lost to it.
    EXPECT_EQ(QApplication::focusWidget()->window(), &picker);
    setPhase(DictationPhase::idle());
    processPendingEvents();
    // The very same row gets the focus back when the dictation ends, and Space then chooses it
    // without another key.
    EXPECT_EQ(QApplication::focusWidget(), french);
    QTest::keyClick(french, Qt::Key_Space);
    processPendingEvents();
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::french);
}

// After the wheel scrolled the list away from the focused language, Space first brings it back
// into view and chooses nothing; only a language the user sees is chosen.
TEST_F(TranslationViewDesktopTest, SpaceChoosesOnlyALanguageTheUserSees)
{
    showView();
    ASSERT_TRUE(activateAndWait(*view));
    TranslationLanguagePicker &picker = openPicker();
    // With an empty search the list is complete, so Tab comes to its first language.
    QTest::keyClick(&picker.searchField(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const QString first = u"translation.language."_s + listedCodes().value(0);
    ASSERT_EQ(focused->objectName(), first);

    // The wheel turned down until the list shows its last rows.
    auto *list = picker.findChild<QScrollArea *>();
    ASSERT_NE(list, nullptr);
    const QPoint middle = list->viewport()->rect().center();
    QScrollBar *bar = list->verticalScrollBar();
    // An angle delta of -120 is one notch of the wheel downwards. The limit of 100 turns ends the
    // loop if the list does not scroll, and the assertion after it reports that.
    for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
        QWheelEvent wheel(middle, list->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
        processPendingEvents();
    }
    ASSERT_EQ(bar->value(), bar->maximum());
    // The starting point of the test: the focus is still on the first row while the list shows its
    // last ones.
    ASSERT_FALSE(liesInVisiblePart(*focused));

    // This press may only scroll. The language stays German, the picker stays open and the same
    // row keeps the focus, now in view.
    QTest::keyClick(focused, Qt::Key_Space);
    processPendingEvents();
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::german);
    ASSERT_TRUE(view->languagePicker());
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(liesInVisiblePart(*focused));

    // The row is visible now, so the same key chooses it.
    QTest::keyClick(focused, Qt::Key_Space);
    processPendingEvents();
    // The first language is not written out here; its code is what remains of the row's name after
    // the 21 characters of the prefix.
    EXPECT_EQ(rawValue(model->preferences().translationTargetLanguage), first.mid(21));
}

TEST_F(TranslationViewDesktopTest, InArabicTheNativeNamesOfRightToLeftScriptsKeepToTheTrailingSide)
{
    // The Arabic strings come from a table written for this test, so the pictures and the names
    // searched below do not depend on another translation.
    TemporaryResourceFolder resources;
    resources.writeTable(u"ar"_s,
        {{u"translation.page.title"_s, u"الترجمة"_s},
            {u"translation.page.subtitle"_s, u"تحدث بأي لغة وأدرج الترجمة حيث تكتب."_s},
            {u"translation.target"_s, u"الترجمة إلى"_s},
            {u"translation.language.de"_s, u"الألمانية"_s},
            {u"translation.language.ar"_s, u"العربية"_s},
            {u"translation.language.fr"_s, u"الفرنسية"_s},
            {u"translation.language.fa"_s, u"الفارسية"_s},
            {u"translation.language.ur"_s, u"الأردية"_s},
            {u"translation.busy"_s, u"لا يمكن تغيير اللغة أثناء الإملاء."_s},
            {u"translation.how_it_works.title"_s, u"كيف تعمل"_s},
            {u"translation.how_it_works.detail"_s,
                u"اضغط اختصار الترجمة وتحدث بأي لغة: يُدرج ما قلته بـ%@."_s},
            {u"translation.change_shortcut"_s, u"تغيير الاختصار"_s},
            {u"shortcuts.translation.title"_s, u"الترجمة"_s},
            {u"shortcuts.translation.detail"_s, u"تحدّث بأي لغة وأدرج الترجمة بلغتك المستهدفة."_s},
            {u"shortcuts.key.right_ctrl"_s, u"Ctrl الأيمن"_s},
            {u"shortcuts.key.left_shift"_s, u"Shift الأيسر"_s},
            {u"translation.search.placeholder"_s, u"ابحث عن لغة"_s}});
    // The folder is set before the language is switched, and the page is made after both, so that
    // its texts and its direction come from this table.
    L10n::setResourceDirectory(resources.path());
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    showView();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(*view, u"translation-page-arabic"_s);
    TranslationLanguagePicker &picker = openPicker();
    // Both الأردية and الفرنسية contain this letter, so Urdu and French, the two rows compared
    // below, match the filter.
    picker.searchField().setText(u"ر"_s);
    expectLooksLike(picker, u"translation-picker-filtered-arabic"_s);

    // Urdu is written from right to left and French is not, so one row has the native name on the
    // trailing side and the other does not.
    for (const auto &[code, trailing] : {std::pair {u"ur"_s, true}, {u"fr"_s, false}}) {
        const auto *row = picker.findChild<QAbstractButton *>(u"translation.language."_s + code);
        const auto *native = row->findChild<QLabel *>(u"translation.native-name"_s);
        ASSERT_TRUE(native) << code.toStdString();
        // Qt mirrors AlignTrailing in a right-to-left layout, where it means the left edge.
        // alignment() returns the value as it was set, before mirroring, so the comparison holds
        // in Arabic too.
        EXPECT_EQ(native->alignment() == (Qt::AlignTrailing | Qt::AlignVCenter), trailing)
            << code.toStdString();
    }
}

} // namespace

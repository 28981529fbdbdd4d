/*
 * Drives the real vocabulary page, its import sheet and its file and contacts imports in a desktop
 * session, with fakes for the server, the address book, the privacy settings and the clock. A test
 * shows the page, acts on widgets found by object name, and answers the store's latest request by
 * hand, so it can look at the page while that request is still open. Events must be processed
 * after an action before its result can be read, and work that ends later is waited for.
 * Screenshots compare the drawing, and other tests read the accessibility tree.
 */
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include "Fakes/AccessibilityTreeReader.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakePrivacySettingsOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/FocusShown.h"
#include "Fakes/FolderFile.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/VocabularyTerms.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Support/RawValue.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/WindowScope/AppFocusScope.h"
#include "Vocabulary/PersonalVocabularyImportFile.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"
#include "Vocabulary/VocabularyPage/VocabularyTermList.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Error = PersonalVocabularyError;
using TransferError = PersonalVocabularyTransferError;

// Sends the key press straight to the widget, so it works without an active window or keyboard
// focus. Tests that depend on where the focus is use typeKey instead.
void pressReturn(QWidget *widget)
{
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &returnKey);
}

// A key pressed and released as the user types it: through the window-system window, to
// whichever control has the keyboard focus.
void typeKey(QWidget &window, Qt::Key key, const QString &text = {},
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Events are processed after the press and again after the release, so a change made by one
    // key is in place before the next arrives.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // The window handle exists once the window has been shown, and the key reaches a control
        // only if one has the focus; the tests therefore activate the window first.
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        processPendingEvents();
    }
}

// Qt's key codes for Latin letters and digits equal the code of the upper-case character: 'k' is
// sent as Key_K with the text "k". The text carries the case, so no Shift is sent.
void typeText(QWidget &window, const QString &text)
{
    for (const QChar letter : text)
        typeKey(window, Qt::Key(letter.toUpper().unicode()), letter);
}

const QuilloAccountSession ada {u"token"_s, u"ada"_s, u"ada@example.com"_s, true, u"Ada"_s, u"A"_s};

// Counts from zero, which fixes the lengths that later tests rely on: "stored" with 100 gives
// stored0 to stored99, 10 × 7 + 90 × 8 = 790 characters.
QStringList numbered(const QString &prefix, int count)
{
    QStringList terms;
    for (int index = 0; index < count; ++index)
        terms.append(prefix + QString::number(index));
    return terms;
}

// Holds one store with its fakes and at most one page. The tests steer the order of events: a
// request stays open until answer() resolves it, and a contacts read stays open until the fake is
// released. The page is made by showView() and may be dropped and made again within a test, while
// the store lives on.
class PersonalVocabularyViewDesktopTest : public LocalizationFixture
{
protected:
    // Skips the test when the application has no widget support, since creating a widget would
    // abort the program. The clock's 63 days are 31 for January, 28 for February and 4 more from 1
    // January 2026; the name suggested for an export depends on this date.
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // 5 March 2026, noon.
        clock.advance(std::chrono::days(63) + 12h);
    }
    // The page goes before the base fixture is torn down, so that no widget is left to react to
    // what that changes.
    void TearDown() override
    {
        view.reset();
        LocalizationFixture::TearDown();
    }

    // The address book holds one contact, Mira, and an import of it has begun reading and is held
    // there until the test lets it go.
    bool beginHeldContactsImport()
    {
        ContactNameFields mira;
        mira.givenName = u"Mira"_s;
        contacts->contacts = {mira};
        // The hold has to be in place before the import begins, or the read could end before the
        // test has looked at it.
        contacts->hold();
        // The import asks for confirmation first; the answer is laid ready because nobody is there
        // to press a button.
        ConfirmationAlert::setNextAnswer(true);
        view->beginContactsImport();
        // Returns false if the read does not begin in time, so callers assert on the result.
        return processEventsUntil([this] { return contacts->hasBegunEnumerating(); });
    }

    // Signs in and shows the page; the page's first fetch is answered with `terms`.
    void showWith(const QStringList &terms)
    {
        // Setting the session makes the store fetch, and that request is answered before the page
        // exists. Showing the page makes a second fetch, which is why the same terms are given
        // twice, both times as revision 1.
        store.updateSession(ada);
        processPendingEvents();
        answer(vocabularySnapshot(terms, 1));
        showView();
        // The page asks for fresh terms once shown.
        answer(vocabularySnapshot(terms, 1));
    }
    void showView()
    {
        view = std::make_unique<PersonalVocabularyView>(
            PersonalVocabularyView::Services {store, contacts, privacySettings, clock});
        new AppFocusScope(view.get());
        // A fixed size, since the reference screenshots of the page depend on it.
        view->resize(880, 900);
        view->show();
        processPendingEvents();
    }
    // Resolves the latest request, whether with a snapshot or with an error. If the code under
    // test sends another request first, that one gets the answer. An import is resolved through
    // its own member of the call and not through here.
    void answer(PersonalVocabularySnapshotResult result)
    {
        client->last().snapshot->resolve(std::move(result));
        processPendingEvents();
    }
    // Searches all descendants by type and object name and gives null if there is none. Many
    // callers use the result unchecked, so renaming an object in the page means renaming it here
    // too.
    template<typename T>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }
    // A hidden banner gives an empty string, so a text left over in its label does not pass for a
    // current error.
    QString errorText() const
    {
        const auto *banner = find<QWidget>(u"vocabulary.error"_s);
        return banner->isVisible() ? find<QLabel>(u"vocabulary.error.message"_s)->text()
                                   : QString();
    }
    VocabularyTermList &list() const { return *find<VocabularyTermList>(u"vocabulary.list"_s); }
    // click() does nothing on a disabled button, so a test that expects an effect also proves that
    // the button was enabled.
    void click(QPushButton *button) const
    {
        button->click();
        processPendingEvents();
    }
    // grab() has the widget draw itself into an image, so other windows in front of it do not
    // matter. Pending events go first, to let layout changes settle.
    void expectLooksLike(QWidget &widget, const QString &name) const
    {
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            widget.grab().toImage(), u"Vocabulary/VocabularyPage/Screenshots"_s, name));
    }
    // The import sheet once shown at its final size, which it takes when the window system has
    // mapped it: large enough for its contents.
    PersonalVocabularyImportPreviewView &settledImportSheet()
    {
        // expandedTo takes the larger of the two in each direction, so the sizes are equal only
        // when the sheet covers its hint both ways: 620 × 480 with a hint of 700 × 400 gives 700 ×
        // 480, and the wait goes on. The sheet must already exist when this is called.
        EXPECT_TRUE(processEventsUntil([this] {
            const QWidget *sheet = view->importSheet();
            return sheet->isVisible()
                && sheet->size() == sheet->size().expandedTo(sheet->sizeHint());
        }));
        return *view->importSheet();
    }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        return writeFolderFile(files, name, bytes);
    }
    // Gives the page Arabic texts of the test's own, so its Arabic screenshots do not depend on
    // the shipped translation. The table is written before the folder is set and the language
    // changed, so it is there when texts are looked up.
    void useArabic()
    {
        resources.writeTable(u"ar"_s,
            {{u"vocabulary.title"_s, u"المفردات"_s},
                {u"vocabulary.subtitle"_s, u"الأسماء والمصطلحات التي يجب أن يتعرف عليها Quillo."_s},
                {u"vocabulary.import.action"_s, u"استيراد"_s},
                {u"vocabulary.export.action"_s, u"تصدير"_s},
                {u"vocabulary.usage.title"_s, u"الاستخدام"_s},
                {u"vocabulary.usage.terms"_s, u"%1$@ من %2$@ مصطلحًا"_s},
                {u"vocabulary.usage.characters"_s, u"%1$@ من %2$@ حرفًا"_s},
                {u"vocabulary.add.title"_s, u"أضف مصطلحًا"_s},
                {u"vocabulary.add.action"_s, u"إضافة"_s},
                {u"vocabulary.list.title"_s, u"مصطلحاتك"_s},
                {u"vocabulary.clear.action"_s, u"مسح الكل"_s},
                {u"vocabulary.edit.action"_s, u"تعديل"_s},
                {u"vocabulary.term.characters"_s, u"%@ أحرف"_s},
                {u"vocabulary.search.placeholder"_s, u"ابحث في مصطلحاتك"_s},
                {u"vocabulary.limits.detail"_s,
                    u"تتسع مفرداتك لـ 200 مصطلح و4000 حرف في المجموع."_s},
                {u"vocabulary.add.detail"_s, u"كلمة أو عبارة كما تريد أن تُكتب."_s},
                {u"vocabulary.add.placeholder"_s, u"مصطلح جديد"_s}});
        L10n::setResourceDirectory(resources.path());
        L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
        processPendingEvents();
    }

    // Each test has a cache folder of its own, so no terms from another test turn up in the store.
    QTemporaryDir cacheFolder;
    QTemporaryDir files;
    std::shared_ptr<FakeVocabularyClient> client = std::make_shared<FakeVocabularyClient>();
    // Built from the client and the cache folder, so both must stay declared above it.
    PersonalVocabularyStore store {
        client, PersonalVocabularyCache(cacheFolder.path()), u"production"_s};
    // Shared with the page, and with a read while it runs: tests count the owners to learn that a
    // read has ended.
    std::shared_ptr<FakeContacts> contacts = std::make_shared<FakeContacts>();
    FakePrivacySettingsOpener privacySettings;
    ManualClock clock;
    TemporaryResourceFolder resources;
    // Declared last, so it is destroyed before the store and the fakes that it works with.
    std::unique_ptr<PersonalVocabularyView> view;
};

// With no terms there is nothing to search, clear or export, so those controls are hidden or
// disabled, while import stays open as a way to fill the list.
TEST_F(PersonalVocabularyViewDesktopTest, AnEmptyVocabularyCanBeImportedIntoButNotExported)
{
    showWith({});
    EXPECT_TRUE(find<QToolButton>(u"vocabulary.import.menu"_s)->isEnabled());
    EXPECT_FALSE(find<QToolButton>(u"vocabulary.export.menu"_s)->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(u"vocabulary.search"_s)->isVisible());
    EXPECT_FALSE(find<QPushButton>(u"vocabulary.clear"_s)->isVisible());
    EXPECT_EQ(
        find<QLabel>(u"vocabulary.empty.title"_s)->text(), L10n::string(u"vocabulary.empty.title"));
    expectLooksLike(*view, u"vocabulary-empty"_s);
}

TEST_F(PersonalVocabularyViewDesktopTest, AFirstLoadThatFailsOffersARetry)
{
    // Unlike showWith, this leaves the first fetch open until the page stands, so the failure
    // meets a page that has not loaded anything.
    store.updateSession(ada);
    processPendingEvents();
    showView();
    answer(Error::network);
    EXPECT_EQ(errorText(), L10n::string(u"vocabulary.error.network"));
    auto *retry = find<QPushButton>(u"vocabulary.error.retry"_s);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(find<QWidget>(u"vocabulary.empty"_s)->isVisible());
    expectLooksLike(*view, u"vocabulary-error"_s);

    // The error leaves as soon as the retry starts, before the new fetch is answered.
    retry->click();
    processPendingEvents();
    EXPECT_EQ(client->operations().last(), u"fetch"_s);
    EXPECT_TRUE(errorText().isEmpty());
    // Loaded once: the empty state stays while the fetch runs.
    EXPECT_TRUE(find<QWidget>(u"vocabulary.empty"_s)->isVisible());
}

TEST_F(PersonalVocabularyViewDesktopTest, ARefreshDisablesImportButNotExport)
{
    showWith({u"Orbit"_s});
    // The refresh is left unanswered on purpose: the menus are looked at while it runs.
    store.refresh();
    processPendingEvents();
    EXPECT_FALSE(find<QToolButton>(u"vocabulary.import.menu"_s)->isEnabled());
    EXPECT_TRUE(find<QToolButton>(u"vocabulary.export.menu"_s)->isEnabled());
}

TEST_F(PersonalVocabularyViewDesktopTest, TheAddFieldChecksLocallyAndEmptiesOnTheNewRevision)
{
    showWith({u"Orbit"_s});
    auto *field = find<QLineEdit>(u"vocabulary.add.field"_s);
    auto *add = find<QPushButton>(u"vocabulary.add.button"_s);
    // The number of requests before the refused terms; it must be the same after them, which
    // proves that those checks are made without the server.
    const qsizetype requests = client->calls.size();

    field->setText(u"   "_s);
    EXPECT_FALSE(add->isEnabled());
    // Return reaches the add even while the button is disabled, so blanks have to be refused there
    // as well, with a message.
    pressReturn(field);
    processPendingEvents();
    EXPECT_EQ(errorText(), L10n::string(u"vocabulary.error.invalid_term"));

    // Too long for a single term, yet the button is enabled. The refused text stays in the field
    // so that the user can shorten it.
    field->setText(QString(61, u'a'));
    EXPECT_TRUE(add->isEnabled());
    add->click();
    processPendingEvents();
    EXPECT_EQ(errorText(), L10n::string(u"vocabulary.error.invalid_term"));
    EXPECT_EQ(field->text(), QString(61, u'a'));

    // Differs from the stored "Orbit" only in case, which is enough to count as a duplicate.
    field->setText(u"ORBIT"_s);
    add->click();
    processPendingEvents();
    EXPECT_EQ(errorText(), L10n::string(u"vocabulary.error.duplicate"));
    EXPECT_EQ(client->calls.size(), requests);

    // A good term stays in the field, with the button hidden, until the answer brings the new
    // revision; if the request failed, the text would not have to be typed again.
    field->setText(u"Kiruna"_s);
    add->click();
    processPendingEvents();
    EXPECT_EQ(client->last().operation, u"add"_s);
    EXPECT_EQ(field->text(), u"Kiruna"_s);
    EXPECT_FALSE(add->isVisible());
    answer(vocabularySnapshot({u"Orbit"_s, u"Kiruna"_s}, 2));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(list().rows().size(), 2);
}

// A user who types or pastes on right after Return, before the store has the added term: the
// added term leaves the field while it stands there untouched, and what the user has in the field
// otherwise stays there as it is.
TEST_F(PersonalVocabularyViewDesktopTest, TextTypedAfterAnAddOutlivesTheAdd)
{
    struct Case
    {
        const char *name;
        QString added;
        // Keys typed after Return, before the store's answer: text, with '\b' for Backspace,
        // '\x01' for Ctrl+A (select all) and '\x16' for Ctrl+V (paste `pasted`).
        QString typedSince;
        QString expected;
        QString pasted = {};
    };
    // What counts is whether the added term still stands untouched, not whether the text begins
    // with it. "Kappa" followed by a pasted "bet" loses the term and leaves "bet". "Lambdaabet"
    // pasted over everything stays whole, although it begins with "Lambda". "Theta" with its last
    // letter replaced becomes "Theto" and stays, and "Iota" stays because its last letter was
    // typed anew.
    const Case cases[] = {
        {"nothing typed", u"Alpha"_s, QString(), QString()},
        {"the next term after it", u"Beta"_s, u"Gamma"_s, u"Gamma"_s},
        {"the term erased, the next typed", u"Delta"_s, u"\b\b\b\b\bEpsilon"_s, u"Epsilon"_s},
        {"the term erased and typed again, longer", u"Zeta"_s, u"\b\b\b\bZetas"_s, u"Zetas"_s},
        {"the term's end changed", u"Theta"_s, u"\bo"_s, u"Theto"_s},
        {"the term's last letter erased and typed again", u"Iota"_s, u"\ba"_s, u"Iota"_s},
        {"a paste after it", u"Kappa"_s, u"\x16"_s, u"bet"_s, u"bet"_s},
        {"a paste over the whole field, beginning with the term", u"Lambda"_s, u"\x01\x16"_s,
            u"Lambdaabet"_s, u"Lambdaabet"_s},
        {"a paste over the whole field of the term alone", u"Mu"_s, u"\x01\x16"_s, u"Mu"_s,
            u"Mu"_s},
    };
    // Grows by one term per case, and its size serves as the revision: the first case answers with
    // two terms as revision 2, the next with three as revision 3. Each answer is thus newer than
    // the one before.
    QStringList terms {u"Orbit"_s};
    showWith(terms);
    // Keys go to the control with the focus, so the window has to be active before the field can
    // take them.
    ASSERT_TRUE(activateAndWait(*view));
    auto *field = find<QLineEdit>(u"vocabulary.add.field"_s);
    field->setFocus(Qt::MouseFocusReason);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typeText(*view, c.added);
        typeKey(*view, Qt::Key_Return, u"\r"_s);
        // The request is out and unanswered from here on, so the keys below arrive while the add
        // is running.
        ASSERT_EQ(client->last().operation, u"add"_s);
        QGuiApplication::clipboard()->setText(c.pasted);
        for (const QChar key : c.typedSince) {
            if (key == u'\b')
                typeKey(*view, Qt::Key_Backspace);
            else if (key == u'\x01')
                typeKey(*view, Qt::Key_A, {}, Qt::ControlModifier);
            else if (key == u'\x16')
                typeKey(*view, Qt::Key_V, {}, Qt::ControlModifier);
            else
                typeText(*view, key);
        }

        terms.append(c.added);
        answer(vocabularySnapshot(terms, int(terms.size())));
        EXPECT_EQ(list().rows().size(), terms.size());
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(field->text().toStdString(), c.expected.toStdString());
        EXPECT_TRUE(field->hasFocus());
        // What the user typed has stayed in the field, so it is cleared before the next case types
        // its term.
        field->clear();
    }
}

// The same for a row's edit: typed on after Return, before the store has the change, the editor
// stays with what the user typed.
TEST_F(PersonalVocabularyViewDesktopTest, TextTypedOnInAnEditOutlivesTheSave)
{
    showWith({u"Orbit"_s, u"Kiruna"_s});
    ASSERT_TRUE(activateAndWait(*view));
    // Opening the editor also gives it the focus with the cursor at the end, so "2" makes "Orbit2"
    // without a click into the field.
    click(list().row(0)->editButton());
    ASSERT_TRUE(list().editor());
    typeText(*view, u"2"_s);
    typeKey(*view, Qt::Key_Return, u"\r"_s);
    ASSERT_EQ(client->last().operation, u"update"_s);
    typeText(*view, u"3"_s);

    // The store now has "Orbit2" while the editor holds "Orbit23". The row's label takes the saved
    // text, and the editor keeps both the later text and the focus.
    answer(vocabularySnapshot({u"Orbit2"_s, u"Kiruna"_s}, 2));
    ASSERT_TRUE(list().editor());
    EXPECT_EQ(list().editor()->text(), u"Orbit23"_s);
    EXPECT_TRUE(list().editor()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(list().row(0)->termLabel()->text(), u"Orbit2"_s);
}

TEST_F(PersonalVocabularyViewDesktopTest, RowsEditInPlaceAndSendOnlyRealChanges)
{
    showWith({u"Orbit"_s, u"Kiruna"_s, u"Quillo"_s});
    click(list().row(0)->editButton());
    ASSERT_TRUE(list().editor());
    EXPECT_EQ(list().editor()->text(), u"Orbit"_s);
    expectLooksLike(*view, u"vocabulary-editing"_s);

    // Starting to edit a second row moves the editor there, so one row at a time is edited. The
    // editor's parent is the row's widget, whose object name ends in the term's ID.
    click(list().row(1)->editButton());
    ASSERT_TRUE(list().editor());
    EXPECT_EQ(
        list().editor()->parentWidget()->objectName(), u"vocabulary.term."_s + store.items()[1].id);

    // Blanks around an unchanged term are no change: the editor closes and the number of requests
    // stays the same.
    const qsizetype requests = client->calls.size();
    auto *field = list().editor()->findChild<QLineEdit *>(u"vocabulary.edit.field"_s);
    field->setText(u"  Kiruna  "_s);
    pressReturn(field);
    processPendingEvents();
    EXPECT_FALSE(list().editor());
    EXPECT_EQ(client->calls.size(), requests);

    // A change of case is a real change and does not count as a duplicate of the same term. The
    // editor stays open until the answer confirms it.
    click(list().row(1)->editButton());
    field = list().editor()->findChild<QLineEdit *>(u"vocabulary.edit.field"_s);
    field->setText(u"KIRUNA"_s);
    pressReturn(field);
    processPendingEvents();
    EXPECT_EQ(client->last().operation, u"update"_s);
    EXPECT_EQ(client->last().arguments, QStringList({store.items()[1].id, u"KIRUNA"_s}));
    EXPECT_TRUE(list().editor());
    answer(vocabularySnapshot({u"Orbit"_s, u"KIRUNA"_s, u"Quillo"_s}, 2));
    EXPECT_FALSE(list().editor());

    click(list().row(2)->deleteButton());
    EXPECT_EQ(client->last().operation, u"delete"_s);
}

TEST_F(PersonalVocabularyViewDesktopTest, ARowASearchShowsAgainKeepsItsEditButNotTheFocus)
{
    showWith({u"Orbit"_s, u"Kiruna"_s, u"Quillo"_s});
    ASSERT_TRUE(activateAndWait(*view));
    click(list().row(0)->editButton());
    ASSERT_TRUE(list().editor());
    typeText(*view, u"2"_s);
    ASSERT_EQ(list().editor()->text(), u"Orbit2"_s);

    // Moving to the search leaves the edit of the first row open and unsaved.
    auto *search = find<QLineEdit>(u"vocabulary.search"_s);
    search->setFocus(Qt::MouseFocusReason);
    // "Kir" matches Kiruna alone, so the row with the open edit leaves the list. Three backspaces
    // empty the query and bring the row back with "Orbit2" still in its editor.
    typeText(*view, u"Kir"_s);
    ASSERT_EQ(list().rows().size(), 1);
    for (int erased = 0; erased < 3; ++erased)
        typeKey(*view, Qt::Key_Backspace);
    ASSERT_EQ(list().rows().size(), 3);
    ASSERT_TRUE(list().editor());
    EXPECT_EQ(list().editor()->text(), u"Orbit2"_s);

    // These letters show where the focus is: had the returning editor taken it, they would have
    // ended up in "Orbit2" and not in the search. "Or" still matches Orbit, so its row remains to
    // be checked.
    typeText(*view, u"Or"_s);
    EXPECT_EQ(search->text(), u"Or"_s);
    ASSERT_TRUE(list().editor());
    EXPECT_EQ(list().editor()->text(), u"Orbit2"_s);
}

TEST_F(PersonalVocabularyViewDesktopTest, ASearchFiltersTheTermsInEnglishAndArabic)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        if (arabic)
            useArabic();
        showWith({u"Orbit"_s, u"Café Noir"_s, u"Kiruna"_s, u"orbital mechanics"_s, u"Zoë Saldaña"_s,
            u"سلام"_s});
        // The upper-case query finds "Orbit" and "orbital mechanics" and leaves out the other four
        // terms.
        find<QLineEdit>(u"vocabulary.search"_s)->setText(u"ORB"_s);
        processPendingEvents();
        ASSERT_EQ(list().rows().size(), 2);
        expectLooksLike(*view, arabic ? u"vocabulary-search-arabic"_s : u"vocabulary-search"_s);
        // The next round changes the language before it makes its page, so the old one is dropped
        // here.
        view.reset();
    }
}

TEST_F(PersonalVocabularyViewDesktopTest, TheImportSheetHoldsASelectionBeyondTheLimits)
{
    // 100 stored and 150 new terms make 250 where 200 are allowed. The file's extension is in
    // capitals, which must not keep it from being read.
    showWith(numbered(u"stored"_s, 100));
    VocabularyFileDialog::setNextAnswer(
        writeFile(u"terms.TXT"_s, numbered(u"new"_s, 150).join(u'\n').toUtf8()));
    view->beginFileImport();
    // The file is read while events are processed, so the sheet comes some time after the call has
    // returned.
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    PersonalVocabularyImportPreviewView &sheet = settledImportSheet();
    EXPECT_GE(sheet.width(), 620);
    EXPECT_GE(sheet.height(), 480);
    EXPECT_EQ(sheet.findChild<QLabel *>(u"vocabulary.import.resulting_terms"_s)->text(),
        L10n::format(u"vocabulary.import.resulting_terms", {u"250"_s, u"200"_s}));
    auto *confirm = sheet.findChild<QPushButton *>(u"vocabulary.import.confirm"_s);
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(sheet.content().statusLine, VocabularyImportStatusLine::selectionLimit);
    expectLooksLike(sheet, u"vocabulary-import-limit"_s);

    // Unticking 50 leaves 100 + 100 = 200 terms, exactly the limit, which is allowed.
    for (int row = 100; row < 150; ++row)
        sheet.setSelected(row, false);
    EXPECT_TRUE(confirm->isEnabled());
    // A refresh in the background turns off the import button but leaves the selection usable. It
    // is answered before the import, so that the button works again.
    store.refresh();
    processPendingEvents();
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(sheet.findChild<QPushButton *>(u"vocabulary.import.select_none"_s)->isEnabled());
    answer(vocabularySnapshot(numbered(u"stored"_s, 100), 1));

    // Counts the signal, since finishing twice would be as wrong as not finishing.
    int completions = 0;
    QObject::connect(
        &sheet, &PersonalVocabularyImportPreviewView::completed, [&completions] { ++completions; });
    confirm->click();
    processPendingEvents();
    ASSERT_EQ(client->last().operation, u"import"_s);
    EXPECT_EQ(client->last().arguments.size(), 100);
    // The server's reply holds the whole new vocabulary and the summary from which the page words
    // its message.
    QStringList all = numbered(u"stored"_s, 100) + numbered(u"new"_s, 100);
    client->last().import->resolve(
        PersonalVocabularyImportResponse {vocabularySnapshot(all, 2), {100, 100, 0}});
    processPendingEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view->importSheet());
    EXPECT_EQ(find<QLabel>(u"vocabulary.transfer.message"_s)->text(),
        L10n::format(u"vocabulary.import.complete", {u"100"_s, u"0"_s}));
    // The page takes the summary out of the store once it has shown it, so the same import is not
    // announced again.
    EXPECT_FALSE(store.lastImportSummary());
}

TEST_F(PersonalVocabularyViewDesktopTest, TheImportSheetInArabic)
{
    // A table with the sheet's own texts, which useArabic does not hold. The language is set
    // before the page is shown, so the sheet is laid out from right to left from the start.
    resources.writeTable(u"ar"_s,
        {{u"vocabulary.import.preview_title"_s, u"مراجعة الاستيراد"_s},
            {u"vocabulary.import.preview_detail"_s, u"مصطلحات مقروءة من %@."_s},
            {u"vocabulary.import.source.txt"_s, u"ملف نصي"_s},
            {u"vocabulary.import.selected"_s, u"%1$@ محدد · %2$@ حرفًا"_s},
            {u"vocabulary.import.resulting_terms"_s, u"%1$@ من %2$@ مصطلحًا"_s},
            {u"vocabulary.import.resulting_characters"_s, u"%1$@ من %2$@ حرفًا"_s},
            {u"vocabulary.import.candidate_summary"_s, u"%1$@ قابلة للاستيراد، %2$@ غيرها"_s},
            {u"vocabulary.import.select_all"_s, u"تحديد الكل"_s},
            {u"vocabulary.import.select_none"_s, u"إلغاء التحديد"_s},
            {u"vocabulary.import.status.available"_s, u"جديد"_s},
            {u"vocabulary.import.error.selection_limit"_s, u"التحديد لا يتسع في مفرداتك."_s},
            {u"vocabulary.import.confirm"_s, u"استيراد"_s}, {u"common.cancel"_s, u"إلغاء"_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    showWith(numbered(u"stored"_s, 100));
    // Arabic words beside Western digits, so the rows mix both writing directions.
    QStringList arabic;
    for (int index = 0; index < 150; ++index)
        arabic.append(u"مصطلح "_s + QString::number(index));
    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, arabic.join(u'\n').toUtf8()));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    EXPECT_EQ(view->importSheet()->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(settledImportSheet(), u"vocabulary-import-limit-arabic"_s);
}

// Tab goes round the import sheet's buttons and its list of terms in the order they stand, each
// named by its label (the list by the line that heads it) and showing its focus (the list on the
// row Space ticks); a screen reader reads the sheet meanwhile.
TEST_F(PersonalVocabularyViewDesktopTest, TheImportSheetIsGoneRoundByKeyboard)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        if (arabic)
            useArabic();
        showWith(numbered(u"stored"_s, 10));
        VocabularyFileDialog::setNextAnswer(
            writeFile(u"terms.txt"_s, numbered(u"new"_s, 40).join(u'\n').toUtf8()));
        view->beginFileImport();
        ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
        PersonalVocabularyImportPreviewView &sheet = settledImportSheet();
        ASSERT_TRUE(activateAndWait(sheet));
        // Started before the walk, so the tree is read while the focus moves.
        AccessibilityTreeReader reader;
        ASSERT_TRUE(reader.started());
        auto *candidates = sheet.findChild<QListView *>(u"vocabulary.import.candidates"_s);
        ASSERT_TRUE(candidates);
        // Guarded pointers, because a widget may be destroyed while the walk processes events.
        const QList<QPointer<QWidget>> stops = tabStopsOf(sheet, *candidates);
        ASSERT_TRUE(stops.contains(candidates)) << "Tab never reaches the list of terms";
        QStringList names;
        for (const QPointer<QWidget> &stop : stops) {
            QAccessibleInterface *element = QAccessible::queryAccessibleInterface(stop.data());
            const QString name = element ? element->text(QAccessible::Name) : QString();
            EXPECT_FALSE(name.isEmpty()) << focusStopName(stop);
            names.append(name);
            // A button is announced by the text it shows, so that a user who hears the name and
            // one who reads it mean the same button.
            if (const auto *button = qobject_cast<const QPushButton *>(stop.data()))
                EXPECT_EQ(name, button->text());
        }
        expectReadingOrder(sheet, *candidates);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(candidates);
        EXPECT_EQ((list ? list->text(QAccessible::Name) : QString()).toStdString(),
            sheet.findChild<QLabel *>(u"vocabulary.import.summary"_s)->text().toStdString());
        EXPECT_TRUE(names.contains(L10n::string(u"vocabulary.import.select_all")))
            << names.join(u" | "_s).toStdString();
        EXPECT_TRUE(names.contains(L10n::string(u"vocabulary.import.confirm")))
            << names.join(u" | "_s).toStdString();
        expectEveryTabStopShowsFocus(sheet, *candidates);
        // Waits for the reader to have had answers, as the checks above would prove less if it had
        // read nothing meanwhile.
        EXPECT_TRUE(reader.waitForAnswers(20));
        view.reset();
    }
}

// The sheet gives no key to its buttons: Return on the list of terms ticks nothing again, while on
// a focused button it presses that button. Import then sends exactly the terms left ticked.
TEST_F(PersonalVocabularyViewDesktopTest, ReturnInTheImportSheetsListKeepsWhatSpaceUnticked)
{
    showWith({u"Orbit"_s});
    const QStringList terms {u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s, u"Epsilon"_s};
    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, terms.join(u'\n').toUtf8()));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    PersonalVocabularyImportPreviewView &sheet = settledImportSheet();
    ASSERT_TRUE(activateAndWait(sheet));
    auto *candidates = sheet.findChild<QListView *>(u"vocabulary.import.candidates"_s);
    candidates->setFocus(Qt::TabFocusReason);
    // Space acts on the current row, so the walk below starts from a known one, the first.
    candidates->setCurrentIndex(candidates->model()->index(0, 0));
    // Lists the ticked terms in the order of the file, which is also the order of the sheet's
    // rows.
    const auto ticked = [&sheet, &terms] {
        QStringList shown;
        for (qsizetype row = 0; row < terms.size(); ++row) {
            if (sheet.content().isTicked[row])
                shown.append(terms[row]);
        }
        return shown.join(u' ').toStdString();
    };
    const std::string all = terms.join(u' ').toStdString();
    ASSERT_EQ(ticked(), all);

    RealKeyboard keyboard;
    // Space unticks Alpha, two steps down lead to Gamma, and Space unticks that: Beta, Delta and
    // Epsilon are left.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
        ASSERT_TRUE(keyboard.press(key));
    const std::string shownKept = "Beta Delta Epsilon";
    ASSERT_EQ(ticked(), shownKept);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_EQ(ticked(), shownKept);
    EXPECT_TRUE(candidates->hasFocus());

    // The same key on a focused button does press it, so the list was not passing simply because
    // Return does nothing in the sheet.
    auto *selectNone = sheet.findChild<QPushButton *>(u"vocabulary.import.select_none"_s);
    selectNone->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_EQ(ticked(), "");
    auto *selectAll = sheet.findChild<QPushButton *>(u"vocabulary.import.select_all"_s);
    selectAll->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    ASSERT_EQ(ticked(), all);
    // Select all has ticked every term again, so the two are unticked once more before the import.
    candidates->setFocus(Qt::TabFocusReason);
    candidates->setCurrentIndex(candidates->model()->index(0, 0));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
        ASSERT_TRUE(keyboard.press(key));
    ASSERT_EQ(ticked(), shownKept);

    // Return on the list must not start the import either, so the number of requests stays the
    // same until the import button itself has the focus.
    const qsizetype requests = client->calls.size();
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_EQ(client->calls.size(), requests);
    sheet.findChild<QPushButton *>(u"vocabulary.import.confirm"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    ASSERT_EQ(client->calls.size(), requests + 1);
    EXPECT_EQ(client->last().operation, u"import"_s);
    EXPECT_EQ(client->last().arguments.join(u' ').toStdString(), shownKept);
}

// The candidates' list kept a scroll bar with arrows beside rows that all fit.
TEST_F(PersonalVocabularyViewDesktopTest, TheImportSheetShowsAScrollBarOnlyToScroll)
{
    for (const InterfaceLanguage language :
        {InterfaceLanguage::english, InterfaceLanguage::arabic}) {
        const QString code = rawValue(language);
        SCOPED_TRACE(code.toStdString());
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
        showWith({u"Orbit"_s});
        // "Orbit" is stored already, so the short list shows one row of a term that is there and
        // two of new ones.
        VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, "Orbit\nKiruna\nQuillo\n"));
        view->beginFileImport();
        ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
        PersonalVocabularyImportPreviewView &sheet = settledImportSheet();
        auto *candidates = sheet.findChild<QListView *>(u"vocabulary.import.candidates"_s);
        EXPECT_FALSE(candidates->verticalScrollBar()->isVisible());
        // A maximum of 0 means that nothing lies outside the view, so hiding the bar keeps no row
        // out of reach.
        EXPECT_EQ(candidates->verticalScrollBar()->maximum(), 0);
        expectLooksLike(sheet, u"vocabulary-import-short-"_s + code);
        view.reset();
    }
}

// Qt draws a script that the button's font lacks from another font, whose marks reach beyond the
// line: the Devanagari labels of the import and export menus touched the buttons' top edge.
TEST_F(PersonalVocabularyViewDesktopTest, TheTransferMenusHoldTheirLabelsInEveryScript)
{
    // One page through every language: its labels follow each change in place.
    showWith({u"Orbit"_s});
    for (const InterfaceLanguage language :
        {InterfaceLanguage::english, InterfaceLanguage::arabic, InterfaceLanguage::hindi}) {
        const QString code = rawValue(language);
        SCOPED_TRACE(code.toStdString());
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
        for (const QString &name : {u"vocabulary.import.menu"_s, u"vocabulary.export.menu"_s}) {
            auto *menu = find<QToolButton>(name);
            // The rows where the label and its icon leave dark pixels, inside the button's border.
            const QImage drawn = menu->grab().toImage();
            // Starting values that cannot come from a real row: if no dark pixel is found, bottom
            // stays at -1 below top, and the assertion after the loops fails instead of measuring
            // an empty button.
            int top = drawn.height();
            int bottom = -1;
            // The outermost row at top and bottom and two columns at each side are left out, as
            // the border would count as dark.
            for (int y = 1; y < drawn.height() - 1; ++y) {
                for (int x = 2; x < drawn.width() - 2; ++x) {
                    if (qGray(drawn.pixel(x, y)) < 110) {
                        top = std::min(top, y);
                        bottom = y;
                    }
                }
            }
            ASSERT_GE(bottom, top) << name.toStdString();
            // Clear of the edges: a Devanagari label had 5 rows above it, 9 below.
            const int above = top;
            // Rows count from 0, so top is itself the number of clear rows above. In a button 30
            // high whose last dark row is 25, 30 - 1 - 25 = 4 rows are clear below.
            const int below = drawn.height() - 1 - bottom;
            EXPECT_GE(above, 6) << name.toStdString() << ": " << above << " above";
            EXPECT_GE(below, 4) << name.toStdString() << ": " << below << " below";
        }
        expectLooksLike(*find<QToolButton>(u"vocabulary.import.menu"_s)->parentWidget(),
            u"vocabulary-header-"_s + code);
    }
}

TEST_F(PersonalVocabularyViewDesktopTest, ExportsReadBackAsTheSameTermsUnderTheDatedName)
{
    // Spreadsheets may take a text that begins with =, +, - or @ for a formula, and quotes have a
    // meaning in CSV. These terms have to come back unchanged whatever the export does to protect
    // them.
    const QStringList terms {
        u"=SUM(A1)"_s, u"+49 30"_s, u"-minus"_s, u"@handle"_s, u"a \"quote\""_s};
    showWith(terms);
    const QString path = files.path() + u"/export.csv"_s;
    VocabularyFileDialog::setNextAnswer(path);
    view->startExport(PersonalVocabularyTransferFormat::csv);
    // The suggested name carries the date of the fake clock; the file goes to the path that the
    // dialog answered.
    EXPECT_EQ(
        VocabularyFileDialog::lastSuggestedName(), u"Quillo-Personal-Dictionary-2026-03-05.csv"_s);
    ASSERT_TRUE(processEventsUntil(
        [this] { return find<QWidget>(u"vocabulary.transfer.status"_s)->isVisible(); }));
    EXPECT_EQ(find<QLabel>(u"vocabulary.transfer.message"_s)->text(),
        L10n::string(u"vocabulary.export.success"));
    const std::atomic<bool> running {false};
    // Read with the same function that an import uses, so the export and the import are checked
    // against each other.
    EXPECT_EQ(readVocabularyImportFile(path, PersonalVocabularyTransferFormat::csv, running),
        VocabularySourceResult(terms));

    // A cancelled dialog shows nothing; a folder that cannot be written to says so.
    VocabularyFileDialog::setNextAnswer(std::nullopt);
    // The message of the earlier export goes when a new one starts, even if the dialog is then
    // cancelled.
    view->startExport(PersonalVocabularyTransferFormat::txt);
    processPendingEvents();
    EXPECT_FALSE(find<QWidget>(u"vocabulary.transfer.status"_s)->isVisible());
    // The folder "missing" does not exist, so the file cannot be created and the write error is
    // shown.
    VocabularyFileDialog::setNextAnswer(files.path() + u"/missing/export.txt"_s);
    view->startExport(PersonalVocabularyTransferFormat::txt);
    ASSERT_TRUE(processEventsUntil(
        [this] { return find<QWidget>(u"vocabulary.transfer.status"_s)->isVisible(); }));
    EXPECT_EQ(find<QLabel>(u"vocabulary.transfer.message"_s)->text(),
        L10n::string(u"vocabulary.export.error.write"));
}

TEST_F(PersonalVocabularyViewDesktopTest, ARestrictedAddressBookOffersThePrivacySettings)
{
    showWith({});
    contacts->status = ContactsAuthorization::restricted;
    // Two questions come one after the other, so an answer is laid ready before the import begins
    // and another for the offer to open the privacy settings.
    ConfirmationAlert::setNextAnswer(true);
    view->beginContactsImport();
    ConfirmationAlert::setNextAnswer(true);
    ASSERT_TRUE(processEventsUntil([this] { return !privacySettings.opened.isEmpty(); }));
    EXPECT_EQ(privacySettings.opened, QStringList {u"Privacy_Contacts"_s});
    EXPECT_EQ(ConfirmationAlert::lastQuestion()->message,
        L10n::string(u"vocabulary.contacts.restricted.detail"));
    // Access that is restricted cannot be granted in a prompt, so the page does not ask for it and
    // leads to the settings instead.
    EXPECT_EQ(contacts->requests, 0);
    EXPECT_EQ(find<QLabel>(u"vocabulary.transfer.message"_s)->text(),
        L10n::string(u"vocabulary.contacts.restricted.detail"));
}

// Closing the window while the address book was read left the read running: its late answer
// opened the sheet alone over the hidden window, and took the focus.
TEST_F(PersonalVocabularyViewDesktopTest, APageThatDisappearsDropsItsImport)
{
    showWith({});
    ASSERT_TRUE(beginHeldContactsImport());
    EXPECT_TRUE(view->isPreparingImport());
    // Closing ends the import at once, although the read itself is still held and ends later.
    view->close();
    EXPECT_FALSE(view->isPreparingImport());

    contacts->release();
    // The read has ended once only the fixture and the page hold the address book.
    ASSERT_TRUE(processEventsUntil([this] { return contacts.use_count() == 2; }));
    processPendingEvents();
    EXPECT_FALSE(view->importSheet());
    // The closed page is among these windows too, so nothing at all may be left on the screen.
    for (const QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    EXPECT_FALSE(view->content().transferBanner);

    // A sheet already open goes with its page.
    view->show();
    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, "Orbit\n"));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    // Hiding the page is enough to end its import; it does not have to be closed or destroyed.
    view->hide();
    processPendingEvents();
    EXPECT_FALSE(view->importSheet());
    EXPECT_FALSE(view->isPreparingImport());
}

// Built by GCC 12, imports cut short by the page going away freed their file's path and their
// reader twice: the next import never brought its sheet, or the program ended in "double free or
// corruption".
TEST_F(PersonalVocabularyViewDesktopTest, ImportsCutShortByThePageGoingAwayLeaveTheNextOneWhole)
{
    showWith({});
    const QString file = writeFile(u"terms.txt"_s, "Orbit\nKiruna\n");
    // Memory freed twice may go unnoticed the first time, so the import is cut short several times
    // over before the last one is checked.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        view->show();
        VocabularyFileDialog::setNextAnswer(file);
        view->beginFileImport();
        ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
        view->hide();
        processPendingEvents();
        EXPECT_FALSE(view->importSheet());
    }

    // The same with the read still running when the page goes: its late answer reaches nothing.
    for (int round = 0; round < 5; ++round) {
        // In this round no sheet has come yet. The page is hidden first and the read let go after
        // it, so the answer finds the import already dropped.
        SCOPED_TRACE(round);
        view->show();
        ASSERT_TRUE(beginHeldContactsImport());
        view->hide();
        contacts->release();
        // The read has ended once only the fixture and the page hold the address book.
        ASSERT_TRUE(processEventsUntil([this] { return contacts.use_count() == 2; }));
        processPendingEvents();
        EXPECT_FALSE(view->importSheet());
        EXPECT_FALSE(view->isPreparingImport());
    }

    // One import carried through to its sheet. Its terms and the path string, which the earlier
    // imports also used, must both be intact after all those cut short.
    view->show();
    VocabularyFileDialog::setNextAnswer(file);
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    QStringList terms;
    for (const PersonalVocabularyImportCandidate &candidate :
        view->importSheet()->selection().preview().candidates)
        terms.append(candidate.term);
    EXPECT_EQ(terms, QStringList({u"Orbit"_s, u"Kiruna"_s}));
    EXPECT_EQ(file, files.path() + u"/terms.txt"_s);
}

// Qt hides a window's widgets when it is minimised: the page took that for going away, and closed
// its import sheet with its ticks, or dropped a read still running.
TEST_F(PersonalVocabularyViewDesktopTest, MinimisingTheWindowKeepsTheImport)
{
    showWith({});
    const auto minimiseAndRestore = [this] {
        view->showMinimized();
        processPendingEvents();
        view->showNormal();
        // An assertion in a lambda leaves only the lambda, so after a failure here the test goes
        // on to its own checks.
        ASSERT_TRUE(processEventsUntil([this] { return !view->isMinimized(); }));
        processPendingEvents();
    };

    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, "Orbit\nKiruna\n"));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    PersonalVocabularyImportPreviewView *sheet = &settledImportSheet();
    // Unticks Kiruna, so that one ticked term remains. A sheet made anew would have both ticked,
    // which the comparison of IDs would reveal.
    sheet->setSelected(1, false);
    const QSet<QUuid> ticked = sheet->selection().selectedIDs();
    minimiseAndRestore();
    // The very same sheet must still be there, not another one that looks like it.
    ASSERT_EQ(view->importSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->selection().selectedIDs(), ticked);
    EXPECT_EQ(ticked.size(), 1);
    // The sheet is closed first, so that the next import starts with none open and its sheet can
    // be told by its appearing.
    sheet->findChild<QPushButton *>(u"vocabulary.import.cancel"_s)->click();
    processPendingEvents();

    // A read running while the window is minimised brings its sheet once it ends.
    ASSERT_TRUE(beginHeldContactsImport());
    view->showMinimized();
    processPendingEvents();
    EXPECT_TRUE(view->isPreparingImport());
    contacts->release();
    view->showNormal();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    // One candidate, the contact Mira, shows that the sheet comes from the held read and not from
    // the earlier file.
    EXPECT_EQ(view->importSheet()->selection().preview().candidates.size(), 1);

    // Closing the window still ends the import.
    view->close();
    processPendingEvents();
    EXPECT_FALSE(view->importSheet());
}

// Kept open through a language change, the import sheet went on showing the old language's texts;
// a row whose count reads the same in the new language kept its delete button's old name.
// Widened for the new texts, the sheet still cut them off at the width of the old ones.
TEST_F(PersonalVocabularyViewDesktopTest, ALanguageChangeTranslatesTheOpenImportSheetInPlace)
{
    L10n::setInterfaceLanguage(InterfaceLanguage::english);
    processPendingEvents();
    showWith(numbered(u"stored"_s, 100));
    auto *search = find<QLineEdit>(u"vocabulary.search"_s);
    // Narrows the page to stored1 and stored10 to stored19, eleven rows. The filter and the unsent
    // text below must outlast the language changes.
    search->setText(u"stored1"_s);
    auto *newTerm = find<QLineEdit>(u"vocabulary.add.field"_s);
    newTerm->setText(u"Kiru"_s);
    processPendingEvents();
    VocabularyFileDialog::setNextAnswer(
        writeFile(u"terms.txt"_s, numbered(u"new"_s, 150).join(u'\n').toUtf8()));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    PersonalVocabularyImportPreviewView *sheet = &settledImportSheet();
    // 790 characters stored; 150 new terms of 790 characters, of which 10 of 43 are unticked.
    for (int row = 3; row < 13; ++row)
        sheet->setSelected(row, false);
    const QSet<QUuid> ticked = sheet->selection().selectedIDs();
    auto *candidates = sheet->findChild<QListView *>(u"vocabulary.import.candidates"_s);
    // Halfway down, so that a list reset to its top would be noticed; the assertion below makes
    // sure that there is something to scroll.
    candidates->verticalScrollBar()->setValue(candidates->verticalScrollBar()->maximum() / 2);
    const int scrolled = candidates->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    candidates->setFocus(Qt::TabFocusReason);
    // Kept as pointers: after a change of language the list must hold these same widgets, not new
    // ones with the same texts.
    const QList<VocabularyTermRowView *> rows = list().findChildren<VocabularyTermRowView *>();

    // Looks for a label first and then for a button of that name, and gives an empty text if there
    // is neither, so a missing widget fails the comparison instead of ending the program.
    const auto text = [&sheet](const QString &name) {
        if (const auto *label = sheet->findChild<QLabel *>(name))
            return label->text();
        const auto *button = sheet->findChild<QPushButton *>(name);
        return button ? button->text() : QString();
    };
    const auto pair = [](QStringView key, std::int64_t first, std::int64_t second) {
        return L10n::format(key, {vocabularyNumber(first), vocabularyNumber(second)});
    };
    // Spanish and Portuguese word a row's count alike, and its delete button differently.
    for (const InterfaceLanguage language : {InterfaceLanguage::german, InterfaceLanguage::arabic,
             InterfaceLanguage::spanish, InterfaceLanguage::portuguese}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
        ASSERT_EQ(view->importSheet(), sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->selection().selectedIDs(), ticked);
        EXPECT_EQ(candidates->verticalScrollBar()->value(), scrolled);
        EXPECT_EQ(sheet->focusWidget(), candidates);
        // Longer texts widen it, as on opening it.
        EXPECT_TRUE(processEventsUntil(
            [sheet] { return sheet->size() == sheet->size().expandedTo(sheet->sizeHint()); }));

        const QString title = L10n::string(u"vocabulary.import.preview_title");
        EXPECT_EQ(sheet->windowTitle(), title);
        EXPECT_EQ(text(u"vocabulary.import.title"_s), title);
        EXPECT_EQ(
            sheet->findChild<QLabel *>(u"vocabulary.import.title"_s)->accessibleName(), title);
        EXPECT_EQ(text(u"vocabulary.import.source"_s),
            L10n::format(u"vocabulary.import.preview_detail",
                {L10n::string(u"vocabulary.import.source.txt")}));
        // 150 - 10 = 140 terms stay ticked. The unticked ones are new3 to new9 and new10 to new12,
        // 7 × 4 + 3 × 5 = 43 characters, which leaves 790 - 43 = 747.
        EXPECT_EQ(
            text(u"vocabulary.import.selected"_s), pair(u"vocabulary.import.selected", 140, 747));
        // 100 stored and 140 ticked terms are over the limit of 200, which is why the status
        // further down speaks of the selection limit. The characters, 790 + 747 = 1537, are well
        // within theirs.
        EXPECT_EQ(text(u"vocabulary.import.resulting_terms"_s),
            pair(u"vocabulary.import.resulting_terms", 240, 200));
        EXPECT_EQ(text(u"vocabulary.import.resulting_characters"_s),
            pair(u"vocabulary.import.resulting_characters", 790 + 747, 4000));
        EXPECT_EQ(text(u"vocabulary.import.summary"_s),
            pair(u"vocabulary.import.candidate_summary", 150, 0));
        EXPECT_EQ(
            text(u"vocabulary.import.select_all"_s), L10n::string(u"vocabulary.import.select_all"));
        EXPECT_EQ(text(u"vocabulary.import.select_none"_s),
            L10n::string(u"vocabulary.import.select_none"));
        EXPECT_EQ(text(u"vocabulary.import.cancel"_s), L10n::string(u"common.cancel"));
        EXPECT_EQ(text(u"vocabulary.import.confirm"_s), L10n::string(u"vocabulary.import.confirm"));
        EXPECT_EQ(sheet->findChild<QuilloTextLabel *>(u"vocabulary.import.status"_s)->title(),
            L10n::string(u"vocabulary.import.error.selection_limit"));
        // This text comes from the list's model and not from a widget, so it has to be translated
        // separately from the labels.
        EXPECT_EQ(candidates->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
            L10n::string(u"vocabulary.import.status.available"));

        // The page behind it kept what was typed, and its rows are the same, in the new language.
        EXPECT_EQ(search->text(), u"stored1"_s);
        EXPECT_EQ(newTerm->text(), u"Kiru"_s);
        ASSERT_EQ(list().findChildren<VocabularyTermRowView *>(), rows);
        for (const VocabularyTermRowView *row : rows) {
            const QString term = row->row().term.term;
            SCOPED_TRACE(term.toStdString());
            // size() serves as the character count here because the stored terms are plain letters
            // and digits.
            EXPECT_EQ(row->findChild<QLabel *>(u"vocabulary.term.characters"_s)->text(),
                L10n::format(u"vocabulary.term.characters", {vocabularyNumber(term.size())}));
            EXPECT_EQ(row->editButton()->accessibleName(),
                L10n::format(u"vocabulary.edit.accessibility", {term}));
            EXPECT_EQ(row->deleteButton()->accessibleName(),
                L10n::format(u"vocabulary.delete.accessibility", {term}));
        }
    }
}

// A screen reader in another process presses Tab through sixty terms and reads the whole page
// after each press, while the rows are made and the page scrolls under it: the program survives
// and the focus is on a row's button.
TEST_F(PersonalVocabularyViewDesktopTest, AScreenReaderReadingThePageWhileTabWalksTheTerms)
{
    // Sixty rows do not fit on the page, so walking through them makes it scroll.
    showWith(numbered(u"Term"_s, 60));
    ASSERT_TRUE(activateAndWait(*view));
    processPendingEvents();
    list().row(0)->editButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(tabWithAScreenReaderReading(30));
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(qobject_cast<QPushButton *>(focused)) << focused->objectName().toStdString();
}

// A screen reader found one list item per term and nothing to press: the rows were painted, with
// no buttons on the bus nor in the Tab order.
TEST_F(PersonalVocabularyViewDesktopTest, AScreenReaderReadsEveryRowAndTabsThroughItsButtons)
{
    showWith({u"Orbit"_s, u"Kiruna"_s});
    // Every stored term needs a widget of its own, found by the term's ID, for a screen reader to
    // have something to reach.
    for (const PersonalVocabularyTerm &item : store.items())
        EXPECT_TRUE(find<QWidget>(u"vocabulary.term."_s + item.id)) << item.id.toStdString();
    auto *term = list().row(1)->termLabel();
    EXPECT_TRUE(term->textInteractionFlags() & Qt::TextSelectableByMouse);
    term->setSelection(0, 3);
    EXPECT_EQ(term->selectedText(), u"Kir"_s);

    // Each button's name includes its term, since "Edit" alone would sound the same on every row.
    // The names are the English ones.
    const QStringList expected {u"Edit Orbit"_s, u"Delete Orbit"_s, u"Edit Kiruna"_s,
        u"Delete Kiruna"_s};
    list().row(0)->editButton()->setFocus(Qt::TabFocusReason);
    for (qsizetype step = 0; step < expected.size(); ++step) {
        SCOPED_TRACE(step);
        // The first round checks the starting place, so Tab is sent from the second on: four names
        // need three presses.
        if (step > 0) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(QApplication::focusWidget(), &tab);
        }
        // Read anew at each step, because a tree already read does not follow the focus.
        const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
        ASSERT_TRUE(tree);
        QList<const AccessibilityBusNode *> focused;
        for (const AccessibilityBusNode *node : tree->all()) {
            if (node->focused)
                focused.append(node);
        }
        ASSERT_EQ(focused.size(), 1);
        EXPECT_EQ(focused[0]->roleName, u"push button"_s);
        EXPECT_EQ(focused[0]->name, expected[step]);
        // The labels do not change with the focus, so one look at them is enough.
        if (step == 0) {
            QStringList labels;
            for (const AccessibilityBusNode *node : tree->all()) {
                if (node->name == u"Orbit"_s || node->name == u"Kiruna"_s)
                    labels.append(node->roleName + u": "_s + node->name);
            }
            EXPECT_EQ(labels, QStringList({u"label: Orbit"_s, u"label: Kiruna"_s}));
        }
    }

    // The page's title and the import sheet's are headings.
    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.txt"_s, "Quillo\n"));
    view->beginFileImport();
    ASSERT_TRUE(processEventsUntil([this] { return view->importSheet() != nullptr; }));
    // Waits until the sheet has its final size, since the position of the first row is taken from
    // it below.
    settledImportSheet();
    // The candidate's text can be selected where the pointer is, and copied from the keyboard.
    PersonalVocabularyImportPreviewView &sheet = *view->importSheet();
    auto *candidates = sheet.findChild<QListView *>(u"vocabulary.import.candidates"_s);
    const QModelIndex first = candidates->model()->index(0, 0);
    const QPointF at = candidates->visualRect(first).center();
    // A view of items receives the mouse on its viewport, so the move is sent there, with the
    // position in the viewport's own coordinates and no button held.
    QMouseEvent move(QEvent::MouseMove, at, candidates->viewport()->mapToGlobal(at), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(candidates->viewport(), &move);
    EXPECT_EQ(sheet.selectableRow(), 0);
    auto *candidate = sheet.findChild<QLabel *>(u"vocabulary.import.candidate.text"_s);
    EXPECT_TRUE(candidate->isVisible());
    EXPECT_TRUE(candidate->textInteractionFlags() & Qt::TextSelectableByMouse);
    candidate->setSelection(0, 3);
    EXPECT_EQ(candidate->selectedText(), u"Qui"_s);
    // Copying from the keyboard goes by the current row, not by the selection made with the
    // pointer: "Qui" is selected, and Ctrl+C on the list copies all of "Quillo".
    candidates->setCurrentIndex(first);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(candidates, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Quillo"_s);

    // The sheet is still open, so both headings are in the tree, the page's before the sheet's.
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    ASSERT_TRUE(tree);
    QStringList headings;
    for (const AccessibilityBusNode *node : tree->all()) {
        if (node->roleName == u"heading"_s)
            headings.append(node->name);
    }
    EXPECT_EQ(headings,
        QStringList(
            {L10n::string(u"vocabulary.title"), L10n::string(u"vocabulary.import.preview_title")}));
}

TEST_F(PersonalVocabularyViewDesktopTest, RowsBeyondTheFirstScreenfulComeOnTheNextTurnsInOrder)
{
    // More rows than are made at once; the rest follow as events are processed, so the list is
    // complete only after that.
    showWith(numbered(u"term "_s, 30));
    processPendingEvents();
    ASSERT_EQ(list().rows().size(), 30);
    for (int index = 0; index < 30; ++index) {
        SCOPED_TRACE(index);
        VocabularyTermRowView *row = list().row(index);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->termLabel()->text(), u"term "_s + QString::number(index));
        // Rows added later have to continue both the order on the screen and the Tab order: each
        // Delete button leads directly to the Edit button of the next row.
        if (index > 0) {
            EXPECT_GT(row->y(), list().row(index - 1)->y());
            EXPECT_EQ(list().row(index - 1)->deleteButton()->nextInFocusChain(), row->editButton());
        }
    }
}

TEST_F(PersonalVocabularyViewDesktopTest, AFileOfAnotherKindIsNotRead)
{
    showWith({});
    // The extension "text" belongs to no known format, so the file is refused before any reading
    // starts. Hence there is nothing to wait for, and the page is not preparing an import.
    VocabularyFileDialog::setNextAnswer(writeFile(u"terms.text"_s, "Orbit\n"));
    view->beginFileImport();
    processPendingEvents();
    EXPECT_FALSE(view->isPreparingImport());
    EXPECT_EQ(find<QLabel>(u"vocabulary.transfer.message"_s)->text(),
        L10n::string(u"vocabulary.import.error.read"));
}

} // namespace

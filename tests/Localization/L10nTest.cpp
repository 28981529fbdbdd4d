/*
 * Runs the static L10n interface against string tables written to a temporary folder, to settle
 * which language a choice gives, which table answers a key, how placeholders are filled and when a
 * change is announced. The fixture points L10n at the folder before each test body; a test then
 * writes tables, sets the preferred languages or an explicit language and compares the answers.
 * Those settings are held by L10n rather than by an object of the test. Announcements arrive
 * through posted events, so the two notifier tests empty the event queue before they connect and
 * again after the change.
 */
#include "Localization/L10n.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/InterfaceLanguageNotifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <memory>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Language = InterfaceLanguage;

class L10nTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // with a folder that could not be created.
        ASSERT_TRUE(resources.isValid());
        L10n::setResourceDirectory(resources.path());
    }

    static void preferLanguages(const QStringList &languages)
    {
        // The list is captured by value, since the provider is called long after the caller's
        // temporary list is gone.
        L10n::setPreferredLanguagesProvider([languages] { return languages; });
    }

    TemporaryResourceFolder resources;
};

TEST_F(L10nTest, SystemChoiceFollowsTheFirstSupportedPreferredLanguage)
{
    struct Case
    {
        QStringList preferred;
        QString code;
        QString identifier;
    };
    // zh-Hant-TW counts by its language alone and gives the simplified table. xx-YY is passed over
    // for the entry after it, nb-NO becomes no, an underscore separates the region as a hyphen
    // does, and the word system is not taken for a language. With nothing supported, or no
    // entries, the answer is English.
    const Case cases[] = {
        {{u"zh-Hant-TW"_s, u"en-US"_s}, u"zh"_s, u"zh-Hans"_s},
        {{u"xx-YY"_s, u"de-DE"_s}, u"de"_s, u"de"_s},
        {{u"nb-NO"_s}, u"no"_s, u"no"_s},
        {{u"en_GB"_s}, u"en"_s, u"en"_s},
        {{u"system"_s, u"fr"_s}, u"fr"_s, u"fr"_s},
        {{u"xx-YY"_s}, u"en"_s, u"en"_s},
        {{}, u"en"_s, u"en"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preferred.join(u',').toStdString());
        preferLanguages(c.preferred);
        EXPECT_EQ(L10n::currentLanguageCode(), c.code);
        EXPECT_EQ(L10n::localeIdentifier(), c.identifier);
    }
}

TEST_F(L10nTest, ExplicitChoiceIgnoresThePreferredLanguages)
{
    // Were the provider still asked, de would show up in place of the languages chosen below.
    preferLanguages({u"de-DE"_s});
    L10n::setInterfaceLanguage(Language::simplifiedChinese);
    EXPECT_EQ(L10n::currentLanguageCode(), u"zh"_s);
    EXPECT_EQ(L10n::localeIdentifier(), u"zh-Hans"_s);
    L10n::setInterfaceLanguage(Language::welsh);
    EXPECT_EQ(L10n::currentLanguageCode(), u"cy"_s);
    EXPECT_EQ(L10n::localeIdentifier(), u"cy"_s);
}

TEST_F(L10nTest, LooksUpTheLanguageFolderThenTheBundleTableThenEnglish)
{
    resources.writeTable(u"en"_s,
        {{u"greeting"_s, u"Hello"_s}, {u"english.only"_s, u"Only in English"_s},
            {u"same.as.key"_s, u"English text"_s}});
    // German lacks english.only, and its same.as.key repeats the key as its text. Both count as
    // untranslated, so the lookup goes on to English.
    resources.writeTable(
        u"de"_s, {{u"greeting"_s, u"Hallo"_s}, {u"same.as.key"_s, u"same.as.key"_s}});
    resources.writeTable(u"zh-Hans"_s, {{u"greeting"_s, u"你好"_s}});
    // The empty name stands for the bundle's own table, outside the language folders. Its greeting
    // differs from the others, so the text returned tells which table answered.
    resources.writeTable(QString(), {{u"greeting"_s, u"Bundle hello"_s}});

    struct Case
    {
        Language language;
        QString key;
        QString text;
    };
    const Case cases[] = {
        {Language::german, u"greeting"_s, u"Hallo"_s},
        {Language::german, u"english.only"_s, u"Only in English"_s},
        {Language::german, u"same.as.key"_s, u"English text"_s},
        {Language::german, u"missing.everywhere"_s, u"missing.everywhere"_s},
        {Language::simplifiedChinese, u"greeting"_s, u"你好"_s},
        // No "fr" folder: the bundle's own table, then English.
        {Language::french, u"greeting"_s, u"Bundle hello"_s},
        {Language::french, u"english.only"_s, u"Only in English"_s},
        {Language::french, u"missing.everywhere"_s, u"missing.everywhere"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((rawValue(c.language) + u' ' + c.key).toStdString());
        L10n::setInterfaceLanguage(c.language);
        EXPECT_EQ(L10n::string(c.key), c.text);
    }
}

TEST_F(L10nTest, SystemChoiceReadsTheFolderOfThePreferredLanguage)
{
    resources.writeTable(u"en"_s, {{u"greeting"_s, u"Hello"_s}});
    resources.writeTable(u"zh-Hans"_s, {{u"greeting"_s, u"你好"_s}});
    // The folder read is the one of the locale identifier, zh-Hans, and not one named after the
    // preferred tag.
    preferLanguages({u"zh-Hant-TW"_s, u"en-US"_s});
    EXPECT_EQ(L10n::string(u"greeting"), u"你好"_s);
}

TEST_F(L10nTest, WithoutAnEnglishFolderTheBundleTableIsTheFallback)
{
    resources.writeTable(u"de"_s, {{u"greeting"_s, u"Hallo"_s}});
    // With no en folder, a key that German lacks is answered from here; a key in neither table
    // comes back as itself.
    resources.writeTable(QString(), {{u"farewell"_s, u"Goodbye"_s}});
    L10n::setInterfaceLanguage(Language::german);
    EXPECT_EQ(L10n::string(u"greeting"), u"Hallo"_s);
    EXPECT_EQ(L10n::string(u"farewell"), u"Goodbye"_s);
    EXPECT_EQ(L10n::string(u"missing"), u"missing"_s);
}

TEST_F(L10nTest, AFolderWithoutATableFallsBackToEnglish)
{
    // An existing folder without a table is not the same as no folder: the bundle's greeting is
    // passed over here and English answers, while French without a folder gets the bundle's text
    // in the test above.
    resources.makeLocaleFolder(u"de"_s);
    resources.writeTable(u"en"_s, {{u"greeting"_s, u"Hello"_s}});
    resources.writeTable(QString(), {{u"greeting"_s, u"Bundle hello"_s}});
    L10n::setInterfaceLanguage(Language::german);
    EXPECT_EQ(L10n::string(u"greeting"), u"Hello"_s);
}

TEST_F(L10nTest, ReadsTheTablesOncePerLanguageNotPerLookup)
{
    resources.writeTable(u"en"_s, {{u"greeting"_s, u"Hello"_s}});
    resources.writeTable(u"de"_s, {{u"greeting"_s, u"Hallo"_s}});
    L10n::setInterfaceLanguage(Language::english);
    EXPECT_EQ(L10n::string(u"greeting"), u"Hello"_s);

    // Changed behind the fixture's back, which would have the tables read again.
    QFile english(resources.path() + u"/en.lproj/Localizable.strings"_s);
    ASSERT_TRUE(english.open(QIODevice::WriteOnly | QIODevice::Truncate));
    english.write(R"("greeting" = "Good morning";)");
    // QFile buffers what is written, so the file is closed before the next lookup could read it.
    english.close();
    EXPECT_EQ(L10n::string(u"greeting"), u"Hello"_s);

    // The change to German and back is what makes the English file be read again, so the new text
    // shows only after it.
    L10n::setInterfaceLanguage(Language::german);
    EXPECT_EQ(L10n::string(u"greeting"), u"Hallo"_s);
    L10n::setInterfaceLanguage(Language::english);
    EXPECT_EQ(L10n::string(u"greeting"), u"Good morning"_s);
}

TEST_F(L10nTest, FormatFillsSequentialAndPositionalPlaceholders)
{
    resources.writeTable(u"en"_s,
        {
            {u"sequential"_s, u"%@ and %@"_s},
            {u"positional"_s, u"%2$@ before %1$@"_s},
            {u"percent"_s, u"100%% of %@"_s},
            {u"unknown"_s, u"%d, %s, 50% and %@"_s},
            {u"missing.argument"_s, u"%@ %@ %3$@"_s},
        });
    L10n::setInterfaceLanguage(Language::english);
    const QStringList arguments {u"one"_s, u"two"_s};
    EXPECT_EQ(L10n::format(u"sequential", arguments), u"one and two"_s);
    EXPECT_EQ(L10n::format(u"positional", arguments), u"two before one"_s);
    // The argument is itself a placeholder and must come out unchanged: text that was filled in is
    // not scanned again.
    EXPECT_EQ(L10n::format(u"percent", {u"%@"_s}), u"100% of %@"_s);
    // Unknown placeholders and a lone percent sign stay as written and use up no argument, so the
    // first argument is still there for the final one.
    EXPECT_EQ(L10n::format(u"unknown", arguments), u"%d, %s, 50% and one"_s);
    EXPECT_EQ(L10n::format(u"missing.argument", {u"a"_s}), u"a %@ %3$@"_s);
}

TEST_F(L10nTest, AnnouncesAChangeOnceAndOnlyAfterTheCallReturned)
{
    // Delivers what earlier changes may have left in the queue, so that it does not end up in the
    // list below.
    QCoreApplication::sendPostedEvents();
    QList<Language> announced;
    QThread *announcingThread = nullptr;
    const QMetaObject::Connection connection = QObject::connect(L10n::notifier(),
        &InterfaceLanguageNotifier::interfaceLanguageDidChange, [&](Language language) {
            announced.append(language);
            announcingThread = QThread::currentThread();
        });

    // Two calls before the queue is emptied give one announcement, and it carries the later
    // language.
    L10n::setInterfaceLanguage(Language::system);
    L10n::setInterfaceLanguage(Language::german);
    EXPECT_TRUE(announced.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(announced, QList<Language> {Language::german});
    EXPECT_EQ(announcingThread, QCoreApplication::instance()->thread());

    // Choosing the language already in force announces nothing, so the count stays at one.
    L10n::setInterfaceLanguage(Language::german);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(announced.size(), 1);

    // The connection has no receiver object whose end would cut it, and its lambda refers to
    // locals of this test.
    QObject::disconnect(connection);
}

TEST_F(L10nTest, AChangeFromAnotherThreadReachesQueuedObserversOnTheMainThread)
{
    QCoreApplication::sendPostedEvents();
    // As the receiver it decides the thread: queued delivery runs the lambda where this object was
    // created, whichever thread made the change.
    QObject observer;
    QList<Language> announced;
    QThread *announcingThread = nullptr;
    QObject::connect(
        L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, &observer,
        [&](Language language) {
            announced.append(language);
            announcingThread = QThread::currentThread();
        },
        Qt::QueuedConnection);

    std::unique_ptr<QThread> worker(
        QThread::create([] { L10n::setInterfaceLanguage(Language::french); }));
    worker->start();
    // Once the worker has ended, the new language can be read here at once; only the announcement
    // waits for events to be processed.
    ASSERT_TRUE(worker->wait());
    EXPECT_EQ(L10n::currentLanguageCode(), u"fr"_s);
    QCoreApplication::sendPostedEvents(); // the announcement
    QCoreApplication::sendPostedEvents(); // its queued delivery
    EXPECT_EQ(announced, QList<Language> {Language::french});
    EXPECT_EQ(announcingThread, QCoreApplication::instance()->thread());
}

} // namespace

/*
 * Checks that the app's locale and layout direction follow the interface language chosen, or the
 * system's preferred languages when the choice is left to the system. The first test sets the
 * provider and the language and then takes a snapshot directly. The second keeps a live
 * presentation object and counts its change signal, which arrives through the event loop.
 */
#include "Views/WindowScope/WindowLocalizationPresentation.h"

#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Language = InterfaceLanguage;

class WindowLocalizationPresentationTest : public LocalizationFixture
{ };

TEST_F(WindowLocalizationPresentationTest, SnapshotFollowsTheInterfaceLanguageInForce)
{
    struct Case
    {
        Language chosen;
        QStringList preferred;
        QString locale;
        Qt::LayoutDirection direction;
    };
    // An explicit choice wins over the preferred list, as Arabic does over en-US. With system the
    // list decides: ar-EG falls back to ar, and xx-YY, which matches nothing, ends at en.
    const Case cases[] = {
        {Language::arabic, {u"en-US"_s}, u"ar"_s, Qt::RightToLeft},
        {Language::hebrew, {}, u"he"_s, Qt::RightToLeft},
        {Language::german, {u"ar"_s}, u"de"_s, Qt::LeftToRight},
        {Language::system, {u"ar-EG"_s, u"en"_s}, u"ar"_s, Qt::RightToLeft},
        {Language::system, {u"xx-YY"_s}, u"en"_s, Qt::LeftToRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.chosen).toStdString() + " " + c.preferred.join(u',').toStdString());
        // Captured by copy, so the installed provider does not depend on the cases array once this
        // test returns.
        L10n::setPreferredLanguagesProvider([preferred = c.preferred] { return preferred; });
        L10n::setInterfaceLanguage(c.chosen);
        const AppLocalizationSnapshot snapshot = AppLocalizationSnapshot::current();
        EXPECT_EQ(snapshot.locale, QLocale(c.locale));
        EXPECT_EQ(snapshot.layoutDirection, c.direction);
    }
}

TEST_F(WindowLocalizationPresentationTest, RebuildsOnEveryLanguageChangeAnnouncement)
{
    L10n::setPreferredLanguagesProvider([] { return QStringList {u"en"_s}; });
    // Delivers whatever is queued already, so that the count below starts with the change to
    // Arabic.
    processPendingEvents();
    WindowLocalizationPresentation presentation;
    int changes = 0;
    QObject::connect(
        &presentation, &WindowLocalizationPresentation::snapshotChanged, [&changes] { ++changes; });
    EXPECT_EQ(presentation.snapshot().layoutDirection, Qt::LeftToRight);

    L10n::setInterfaceLanguage(Language::arabic);
    processPendingEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(presentation.snapshot().layoutDirection, Qt::RightToLeft);
    EXPECT_EQ(presentation.snapshot().locale, QLocale(u"ar"_s));

    // Back to the provider's list, which holds en, hence left to right again.
    L10n::setInterfaceLanguage(Language::system);
    processPendingEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(presentation.snapshot().layoutDirection, Qt::LeftToRight);
}

} // namespace

/*
 * Opens the copy panel, changes the interface language or delivers the history's late answer while
 * it is open, and compares the result with a panel opened afresh in the final state. The first
 * test compares the look of all controls and, for two languages, pictures against references. The
 * second measures on which side of its box the result text is drawn. Both go through setLanguage()
 * and the fixture's showCopyPanel(), which builds a new controller for each panel, so whatever is
 * needed from the old panel must be taken before the next call.
 */
#include "Fakes/EnglishTexts.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/SurfaceLook.h"
#include "Localization/L10n.h"
#include "Panels/CopyPanelFixture.h"
#include "Panels/TranscriptResultView.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

// The copy panel kept open while the interface language changes, or while the history's answer
// about its entry arrives, ends as the same panel opened afterwards would be.

namespace {

class CopyPanelChangesDesktopTest : public CopyPanelFixture
{
protected:
    void SetUp() override
    {
        // A skip in the base returns only from the base's SetUp(), so the line below still runs
        // then; it touches nothing but the fake desktop.
        CopyPanelFixture::SetUp();
        // Without a compositor the panel shows only the shape cut out for it.
        desktop.compositing = false;
    }

    // Handles the pending events as well, so that an open panel has taken in the language before
    // the test goes on.
    void setLanguage(InterfaceLanguage language)
    {
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
    }
};

// One panel to open: `name` labels failures and reference pictures, and `presentation` is what the
// panel knows when it opens.
struct PanelContent
{
    const char *name;
    TranscriptResultPresentation presentation;
    // The history's answer, when it comes after the panel showed.
    std::optional<HistorySaveResult> savedLate;
};

QList<PanelContent> panelContents()
{
    const QUuid session = QUuid::createUuid();
    const TranscriptResultPresentation notInserted {
        {u"Please send the quarterly report to the whole team before Friday afternoon."_s, {}, {}},
        HistorySaveResult::persisted, u"The text field no longer accepts input."_s, session};
    const TranscriptResultPresentation translationFailed {
        {u"Bitte schick mir den Bericht bis Freitag."_s,
            {TextProcessingOperation::translation, TranslationTargetLanguage::japanese,
                TextProcessingOutcome::translationFailed},
            CloudTextProcessingError::timedOut},
        HistorySaveResult::ignored, {}, session};
    // The same content with the history's answer still open. It keeps the session's ID, by which
    // settleHistorySave() is told whose answer arrived.
    TranscriptResultPresentation savedLate = notInserted;
    savedLate.historySaveResult = std::nullopt;
    return {{"not-inserted", notInserted, {}}, {"translation-failed", translationFailed, {}},
        {"history-answer-late", savedLate, HistorySaveResult::failed}};
}

TEST_F(CopyPanelChangesDesktopTest, APanelOpenThroughALanguageChangeOrALateAnswerEndsAsOpenedFresh)
{
    // Both directions are covered: Arabic and Urdu run right to left. With English the language
    // stays as it was, so only the late answer can change that panel.
    const InterfaceLanguage languages[] = {InterfaceLanguage::english, InterfaceLanguage::russian,
        InterfaceLanguage::greek, InterfaceLanguage::german, InterfaceLanguage::arabic,
        InterfaceLanguage::urdu};
    for (const PanelContent &content : panelContents()) {
        for (const InterfaceLanguage language : languages) {
            SCOPED_TRACE(std::string(content.name) + " in " + englishName(language).toStdString());
            // The round before leaves its own language set, so each panel is opened in English
            // again before the change.
            setLanguage(InterfaceLanguage::english);
            showCopyPanel(content.presentation);
            setLanguage(language);
            // The answer comes after the language change, so that one open panel goes through
            // both.
            if (content.savedLate)
                controller->settleHistorySave(content.presentation.sessionID, *content.savedLate);
            processPendingEvents();
            // Look and picture are taken now, because the next showCopyPanel() replaces the
            // controller this panel belongs to.
            const SurfaceLook kept = SurfaceLook::of(controller->panel());
            EXPECT_TRUE(showsEveryControlWhole(controller->panel()));
            const QImage keptPicture = controller->panel().grab().toImage();

            // What the panel would have been given had the answer come before it opened.
            TranscriptResultPresentation known = content.presentation;
            if (content.savedLate)
                known.historySaveResult = content.savedLate;
            showCopyPanel(known);
            EXPECT_TRUE(looksAlike(kept, SurfaceLook::of(controller->panel())));
            EXPECT_TRUE(showsEveryControlWhole(controller->panel()));
            // One language for each direction is enough for pictures. The kept and the fresh panel
            // are held against the same reference, so a difference between them shows here too.
            if (language == InterfaceLanguage::english || language == InterfaceLanguage::arabic) {
                const QString name
                    = screenshotName(u"copy-panel-open-"_s + QLatin1StringView(content.name), language);
                EXPECT_TRUE(matchesReferenceScreenshot(keptPicture, u"Panels/Screenshots"_s, name));
                EXPECT_TRUE(matchesReferenceScreenshot(
                    controller->panel().grab().toImage(), u"Panels/Screenshots"_s, name));
            }
        }
    }
}

// The side of the result text's box its ink lies on.
enum class Side { left, right };

// Finds the leftmost and rightmost columns with ink and tells the side from them. In a picture 400
// wide, ink from 10 to 150 is left and ink from 240 to 390 is right. Ink from 10 to 300 spans the
// box and gives no side, as does a box without ink, so the caller's comparison fails.
std::optional<Side> inkSide(QWidget &text)
{
    // On the card it is drawn on.
    QWidget &window = *text.window();
    // The window is grabbed, not the text widget alone, so the pixels behind the letters are the
    // card's. The box is therefore mapped to the window's coordinates.
    const QImage picture
        = window.grab(QRect(text.mapTo(&window, QPoint()), text.size())).toImage();
    int first = picture.width();
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Ink is what is lighter than the middle: this needs light text on a dark card.
            if (picture.pixelColor(x, y).lightness() > 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    // `last` still has its starting value, so no pixel counted as ink.
    if (last < 0)
        return std::nullopt;
    if (first < picture.width() / 4 && last < picture.width() / 2)
        return Side::left;
    if (first > picture.width() / 2 && last > picture.width() * 3 / 4)
        return Side::right;
    return std::nullopt;
}

// The result text stands at the leading side of the interface's direction, or at its trailing
// side when the text is right to left; also when the language changes while the panel is open.
TEST_F(CopyPanelChangesDesktopTest, TheResultTextStandsAtTheEdgeTheInterfacesDirectionGives)
{
    const TextProcessingMetadata intoHebrew {TextProcessingOperation::translation,
        TranslationTargetLanguage::hebrew, TextProcessingOutcome::success};
    // The text's direction comes from the translation's target when there is one: Latin letters
    // translated into Hebrew count as right to left, and stand right in English but left in Urdu.
    const struct
    {
        const char *name;
        InterfaceLanguage language;
        QString text;
        TextProcessingMetadata metadata;
        Side side;
    } cases[] = {
        {"latin in english", InterfaceLanguage::english, u"Meet me at noon."_s, {}, Side::left},
        {"latin in arabic", InterfaceLanguage::arabic, u"Meet me at noon."_s, {}, Side::right},
        {"arabic in arabic", InterfaceLanguage::arabic, u"نلتقي ظهرا"_s, {}, Side::left},
        {"arabic in english", InterfaceLanguage::english, u"نلتقي ظهرا"_s, {}, Side::right},
        {"latin into hebrew in english", InterfaceLanguage::english, u"Meet me at noon."_s,
            intoHebrew, Side::right},
        {"latin into hebrew in urdu", InterfaceLanguage::urdu, u"Meet me at noon."_s,
            intoHebrew, Side::left},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        const TranscriptResultPresentation presentation {
            {example.text, example.metadata, {}}, HistorySaveResult::persisted, {}, {}};
        // Opened first in the example's own language, where the later change does nothing, then in
        // German, from which the Arabic and Urdu examples turn the open panel's direction around.
        for (const InterfaceLanguage opened : {example.language, InterfaceLanguage::german}) {
            setLanguage(opened);
            showCopyPanel(presentation);
            setLanguage(example.language);
            auto *text = controller->panel().findChild<QWidget *>(u"transcript_result.text"_s);
            // Fatal, since the next check dereferences it.
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(inkSide(*text), example.side)
                << "opened in " << englishName(opened).toStdString();
        }
    }
}

} // namespace

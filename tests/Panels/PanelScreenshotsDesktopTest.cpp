/*
 * Compares pictures of the voice bar and the copy panel with stored reference images. A test
 * describes a state or a result as plain data, a helper builds the view from it and grabs it
 * without a window controller, and matchesReferenceScreenshot judges the image under its name. The
 * interface language is shared through L10n, so a test that needs another one switches it and
 * processes the pending events before it makes a view. For the translated languages the same views
 * are also searched for texts left in English.
 */
#include "Fakes/EnglishTexts.h"
#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/ShownTexts.h"
#include "Localization/L10n.h"
#include "Panels/TranscriptResultView.h"
#include "Panels/VoiceBarView.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Kind = DictationSessionKind;
using Step = DictationProcessingStep;

// Renders the voice bar and the copy panel as they look, at a fixed animation time, and
// compares them with the reference images in Panels/Screenshots.
class PanelScreenshotsDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // Fixes the preferred language to English, so that the images do not depend on the
        // language of the machine that runs them.
        L10n::setPreferredLanguagesProvider([] { return QStringList {u"en"_s}; });
    }

    // The state has to be set before panelSize() is asked, since the size of the bar follows from
    // what it shows. The caller owns the view and can examine its widgets as well as grab it.
    std::unique_ptr<VoiceBarView> makeVoiceBar(const VoiceBarState &state, double level = 0.6)
    {
        auto view = std::make_unique<VoiceBarView>(clock);
        new AppFocusScope(view.get());
        view->setState(state);
        view->setLevel(level);
        view->setFixedSize(view->panelSize());
        // Leaves the pixels around the painted shape transparent in the grabbed image instead of
        // filling them with the window's background colour.
        view->setAttribute(Qt::WA_TranslucentBackground);
        return view;
    }

    // The temporary view lives until the end of the whole expression, so the image is complete
    // before the view is destroyed.
    QImage voiceBar(const VoiceBarState &state, double level = 0.6)
    {
        return makeVoiceBar(state, level)->grab().toImage();
    }

    static QImage copyPanel(const TranscriptResultPresentation &presentation)
    {
        TranscriptResultView view(
            presentation, [] { return true; }, [] {});
        new AppFocusScope(&view);
        // The panel's minimum height is applied by hand, as no window controller is involved: a
        // fitting height of 90 gives 122, one of 160 stays 160.
        view.setFixedHeight(std::max(view.fittingHeight(), 122));
        view.setAttribute(Qt::WA_TranslucentBackground);
        return view.grab().toImage();
    }

    // Not advanced by any test here, so animations stand at the same moment in each picture. The
    // views are locals of the tests and are gone before the clock is.
    ManualClock clock;
};

// Fields other than the phase keep their defaults; a test changes the ones it needs on the
// returned copy.
VoiceBarState bar(DictationPhase phase)
{
    VoiceBarState state;
    state.phase = std::move(phase);
    return state;
}

// Without `selected` the state's askSelection is left as it is by default. An empty string would
// still count as a given selection, because the optional then holds a value.
VoiceBarState askBar(DictationPhase phase, std::optional<QString> selected = {})
{
    VoiceBarState state = bar(std::move(phase));
    state.sessionKind = Kind::askAnything;
    if (selected)
        state.askSelection
            = AskSelectionContext {*selected, AskSelectionContext::Availability::selected, {}};
    return state;
}

TEST_F(PanelScreenshotsDesktopTest, VoiceBarInEachPhase)
{
    // States that need more than a phase are prepared first, because the table below copies them:
    // a field changed after that would not reach the picture.
    VoiceBarState translating = bar(DictationPhase::listening());
    translating.activeTranslationTarget = TranslationTargetLanguage::german;
    VoiceBarState withMicrophone = bar(DictationPhase::listening());
    withMicrophone.microphoneSourceDeviceName
        = u"USB Audio Device with a rather long name, Analog Stereo"_s;
    withMicrophone.microphoneSourceNotice
        = u"Recording with "_s + withMicrophone.microphoneSourceDeviceName + u" (system default)"_s;
    VoiceBarState translatingStep = bar(DictationPhase::finishing());
    translatingStep.processingStep = Step::translating;
    VoiceBarState notice = bar(DictationPhase::listening());
    notice.audioDeviceNotice = u"The microphone “USB Microphone” was disconnected. Quillo now "
                               u"uses the system's default microphone instead of it."_s;
    // An Ask session in its finishing phase with the answer already being generated; the flag is
    // separate from the phase.
    VoiceBarState generating = askBar(DictationPhase::finishing(), u"Hello, world"_s);
    generating.askGenerating = true;
    const std::pair<const char *, VoiceBarState> phases[] = {
        {"voice-bar-connecting", bar(DictationPhase::connecting())},
        {"voice-bar-listening", bar(DictationPhase::listening())},
        {"voice-bar-listening-translation", translating},
        {"voice-bar-listening-microphone", withMicrophone},
        {"voice-bar-thinking", bar(DictationPhase::finishing())},
        {"voice-bar-translating", translatingStep},
        {"voice-bar-inserted", bar(DictationPhase::inserted())},
        {"voice-bar-failed",
            bar(DictationPhase::failed(u"The speech service did not answer in time, so nothing "
                                       u"could be written down. Try again."_s))},
        {"voice-bar-audio-device-notice", notice},
        {"voice-bar-ask-connecting", askBar(DictationPhase::connecting(), u"Hello, world"_s)},
        {"voice-bar-ask-listening", askBar(DictationPhase::listening())},
        {"voice-bar-ask-finishing", generating},
    };
    // A mismatch is an EXPECT, so one differing image does not keep the remaining phases from
    // being compared.
    for (const auto &[name, state] : phases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(matchesReferenceScreenshot(
            voiceBar(state), u"Panels/Screenshots"_s, QString::fromLatin1(name)));
    }
}

TEST_F(PanelScreenshotsDesktopTest, CopyPanelForEachKindOfResult)
{
    // A plain dictation: no processing, no error and no delivery message, with a text long enough
    // to need more than one line.
    const TranscriptResultPresentation textNotInserted {
        {u"Please send the quarterly report to the whole team before Friday afternoon, and "
         u"copy in the finance department as well so that they can check the numbers."_s,
            {}, {}},
        HistorySaveResult::persisted, {}, {}};
    // Combines a failed translation and its error with an ignored history save and a delivery
    // message, so that one image covers how these parts stand together.
    const TranscriptResultPresentation translationFailed {
        {u"Bitte schick mir den Bericht."_s,
            {TextProcessingOperation::translation, TranslationTargetLanguage::japanese,
                TextProcessingOutcome::translationFailed},
            CloudTextProcessingError::timedOut},
        HistorySaveResult::ignored, u"The text field no longer accepts input."_s, {}};
    EXPECT_TRUE(matchesReferenceScreenshot(
        copyPanel(textNotInserted), u"Panels/Screenshots"_s, u"copy-panel-text"_s));
    EXPECT_TRUE(matchesReferenceScreenshot(
        copyPanel(translationFailed), u"Panels/Screenshots"_s, u"copy-panel-translation-failed"_s));
}

TEST_F(PanelScreenshotsDesktopTest, CopyPanelAndVoiceBarInARightToLeftLanguage)
{
    // L10n is pointed at this folder below, so the folder has to exist for as long as texts are
    // looked up in it.
    TemporaryResourceFolder resources;
    ASSERT_TRUE(resources.isValid());
    // The two tables quote with different marks, “…” and «…», so a picture shows which of them the
    // quotation came from.
    resources.writeTable(u"en"_s, {{u"transcript_result.quoted_text"_s, u"“%@”"_s}});
    resources.writeTable(u"ar"_s,
        {{u"transcript_result.translation_title"_s, u"لم يتم إدراج الترجمة"_s},
            {u"transcript_result.quoted_text"_s, u"«%@»"_s},
            {u"transcript_result.not_inserted"_s, u"لم يتم الإدراج"_s},
            {u"transcript_result.copy_translation"_s, u"نسخ الترجمة"_s},
            {u"transcript_result.copy_translation_and_close"_s, u"نسخ الترجمة وإغلاق"_s},
            {u"translation.target_label"_s, u"مترجم إلى %@"_s},
            {u"translation.language.ar"_s, u"العربية"_s},
            {u"voice.translating"_s, u"جارٍ الترجمة"_s}, {u"ask.title"_s, u"اسأل"_s},
            {u"ask.connecting"_s, u"جارٍ تجهيز السؤال"_s},
            {u"ask.selection.count"_s, u"تم تحديد %@ حرفًا"_s},
            {u"ask.selection.none"_s, u"لا يوجد نص محدد"_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    // Lets work queued by the language change finish before the first view is made.
    processPendingEvents();

    // The delivery message stays English inside an Arabic panel, which puts left-to-right text
    // into a right-to-left layout.
    const TranscriptResultPresentation translated {
        {u"مرحبا، سأصل إلى الاجتماع بعد عشر دقائق تقريبًا."_s,
            {TextProcessingOperation::translation, TranslationTargetLanguage::arabic,
                TextProcessingOutcome::success},
            {}},
        HistorySaveResult::persisted, u"The field is read-only."_s, {}};
    EXPECT_TRUE(matchesReferenceScreenshot(
        copyPanel(translated), u"Panels/Screenshots"_s, u"copy-panel-arabic"_s));

    VoiceBarState failed = bar(DictationPhase::failed(u"لم يتم سماع أي كلام."_s));
    EXPECT_TRUE(matchesReferenceScreenshot(
        voiceBar(failed), u"Panels/Screenshots"_s, u"voice-bar-failed-arabic"_s));
    // This bar has a selected text, the one after it has none, so the two images cover both
    // wordings of the selection line.
    EXPECT_TRUE(matchesReferenceScreenshot(
        voiceBar(askBar(DictationPhase::connecting(), u"مرحبا بالعالم"_s)), u"Panels/Screenshots"_s,
        u"voice-bar-ask-connecting-arabic"_s));
    EXPECT_TRUE(matchesReferenceScreenshot(voiceBar(askBar(DictationPhase::listening())),
        u"Panels/Screenshots"_s, u"voice-bar-ask-listening-arabic"_s));
}

// Uses makeVoiceBar instead of voiceBar because the search for English texts needs the live
// widget, not just its picture.
TEST_F(PanelScreenshotsDesktopTest, VoiceBarReadsAndLooksRightInTheTranslatedLanguages)
{
    VoiceBarState translating = bar(DictationPhase::listening());
    translating.activeTranslationTarget = TranslationTargetLanguage::german;
    VoiceBarState translatingStep = bar(DictationPhase::finishing());
    translatingStep.processingStep = Step::translating;
    const std::pair<const char *, VoiceBarState> phases[] = {
        {"voice-bar-connecting", bar(DictationPhase::connecting())},
        {"voice-bar-listening-translation", translating},
        {"voice-bar-thinking", bar(DictationPhase::finishing())},
        {"voice-bar-translating", translatingStep},
    };
    for (const InterfaceLanguage language : checkedTranslations) {
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
        // Has to be built after the language switch, since it is given the locale identifier that
        // L10n reports at this moment.
        const EnglishTexts english(L10n::localeIdentifier());
        for (const auto &[name, state] : phases) {
            // The language is part of the name, so each language is compared with a reference of
            // its own, and the trace tells which one failed.
            const QString reference = screenshotName(QString::fromLatin1(name), language);
            SCOPED_TRACE(reference.toStdString());
            // One view serves both checks, so the texts examined are those in the picture.
            const auto view = makeVoiceBar(state);
            EXPECT_TRUE(showsNoEnglishText(*view, english));
            EXPECT_TRUE(matchesReferenceScreenshot(
                view->grab().toImage(), u"Panels/Screenshots"_s, reference));
        }
    }
}

} // namespace

/*
 * Runs a dictation through an AppModel to one of four ends and checks that the settings controls
 * are disabled while it runs and usable again afterwards. The fixture makes the model first,
 * builds both pages on it and opens the style editor. The test then drives the session to
 * connecting or listening, ends it by cancelling, by a client failure or by a resolved reply, and
 * lets pending events run. At each stage unlocked() judges the controls and the lock lines
 * together, so a page that updates one without the other fails.
 */
#include "Fakes/AppModelFixture.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace Quillo;

// How a dictation ends.
enum class LockEnd {
    // The inserter reports no field, so the finished transcript is offered for copying.
    copyWithoutField,
    // A field is there, but the insertion reports targetChanged, and the transcript is offered for
    // copying as well.
    copyAfterFailedInsertion,
    // Ends before listening begins, so there is no transcript to offer.
    cancelWhileConnecting,
    // The failure stays on screen for a while; the controls are free at once.
    failureWhileListening,
};

struct LockCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits.
    const char *name;
    LockEnd end;
};

// The pages that change the text processing, and the open style editor, while a real dictation
// runs through the model and ends.
class SettingsLockDesktopTest
    : public AppModelFixture
    , public ::testing::WithParamInterface<LockCase>
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the model and the pages exist. TearDown still runs
        // and then resets null pointers, which does nothing.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        // The token is in the keychain before the model is made, so the model has it from its
        // first moment.
        keychain->token = u"stored-token"_s;
        model = makeModel();
        // Kept local: nothing waits for a rewrite.
        ASSERT_EQ(model->selectWritingStyle(u"direct"_s), std::nullopt);
        writingStyles = std::make_unique<WritingStyleView>(*model);
        translation = std::make_unique<TranslationView>(*model);
        // The casts give the braced list a single element type, which two different view pointers
        // would not.
        for (QWidget *page : {static_cast<QWidget *>(writingStyles.get()),
                 static_cast<QWidget *>(translation.get())}) {
            page->resize(900, 900);
            // A widget is visible only when its parents are shown too, so without this the lock
            // lines could never be seen by unlocked().
            page->show();
        }
        // Opens the editor that unlocked() dereferences, hence the assertion once the events have
        // run.
        writingStyles->addStyle();
        processPendingEvents();
        ASSERT_TRUE(writingStyles->editor());
    }
    void TearDown() override
    {
        // Both pages were built on a reference to the model, so they are destroyed before it.
        writingStyles.reset();
        translation.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    // Whether every control that changes a setting can be used, and no lock line is shown.
    ::testing::AssertionResult unlocked(bool expected) const
    {
        const WritingStyleEditor &editor = *writingStyles->editor();
        const std::pair<const QWidget *, const char *> controls[] = {
            {writingStyles->findChild<QAbstractButton *>(u"writing-style.light"_s), "card"},
            {writingStyles->findChild<QAbstractButton *>(u"writing-style.add"_s), "add"},
            {writingStyles->findChild<QAbstractButton *>(u"writing-style.remove-trailing-period"_s),
                "switch"},
            {editor.findChild<QLineEdit *>(u"writing-style.editor.name"_s), "editor's name"},
            {editor.findChild<QAbstractButton *>(u"writing-style.editor.save"_s), "save"},
            {translation->findChild<QAbstractButton *>(u"translation.target"_s), "language"},
        };
        // The first mismatch ends the check, and the message gives the state that was found: with
        // expected false, a card that is still usable reports "card enabled true".
        for (const auto &[control, name] : controls) {
            if (control->isEnabled() != expected)
                return ::testing::AssertionFailure() << name << " enabled " << !expected;
        }
        const std::pair<const QWidget *, const char *> lockLines[] = {
            {writingStyles->findChild<QWidget *>(u"writing-style.busy"_s), "page's lock line"},
            {editor.findChild<QWidget *>(u"writing-style.editor.busy"_s), "editor's lock line"},
            {translation->findChild<QWidget *>(u"translation.busy"_s), "translation lock line"},
        };
        // A lock line must be shown exactly when the controls are locked, so equality is the
        // failure: with expected true, a visible line compares true with true. A line that does
        // not exist counts as hidden, so null is accepted here.
        for (const auto &[line, name] : lockLines) {
            if ((line && line->isVisible()) == expected)
                return ::testing::AssertionFailure() << name << " shown " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<WritingStyleView> writingStyles;
    std::unique_ptr<TranslationView> translation;
};

// A dictation locks the controls, and its end, however it comes, unlocks them: the pages follow
// the model's answer whenever it changes, the end of the dictation's tasks included.
TEST_P(SettingsLockDesktopTest, TheControlsAreUnlockedWhenTheDictationEnds)
{
    const LockCase &c = GetParam();
    ASSERT_TRUE(unlocked(true));
    // The insertion failure needs a field to fail in; the other ends run without one.
    inserter->hasField = c.end == LockEnd::copyAfterFailedInsertion;
    if (c.end == LockEnd::copyAfterFailedInsertion)
        inserter->insertionFailure = TextInsertionError::targetChanged;
    // Every offer is kept, not just a flag, so that the size check below also catches a transcript
    // offered twice.
    std::vector<TranscriptResultPresentation> copied;
    QObject::connect(model.get(), &AppModel::transcriptRequiresCopy, model.get(),
        [&](const TranscriptResultPresentation &shown) { copied.push_back(shown); });

    if (c.end == LockEnd::cancelWhileConnecting) {
        driveSession(*model, DictationPhase::Kind::connecting);
        EXPECT_TRUE(unlocked(false));
        model->cancelDictation();
    } else if (c.end == LockEnd::failureWhileListening) {
        driveSession(*model, DictationPhase::Kind::listening);
        EXPECT_TRUE(unlocked(false));
        // The client made last is the one that serves the session just driven to listening.
        clients.made.back()->fail(SonioxClientError::timedOut());
    } else {
        driveSession(*model, DictationPhase::Kind::listening);
        EXPECT_TRUE(unlocked(false));
        // Gives the dictation a length of one second before it is finished.
        clock.advance(1s);
        model->finishDictation();
        // The client's final reply is resolved by hand after finishDictation(), so the test
        // decides when the transcript "hello" arrives.
        clients.made.back()->finishReply.resolve(RealtimeTranscript {u"hello"_s, std::nullopt});
    }
    // The end of the session and the pages' answer to it may still be queued, so they are let
    // through before anything is checked.
    processPendingEvents();

    const bool copies
        = c.end == LockEnd::copyWithoutField || c.end == LockEnd::copyAfterFailedInsertion;
    EXPECT_EQ(copied.size(), copies ? 1u : 0u);
    // A failed dictation stays in the failed phase, yet the settings must be free. The pages
    // therefore cannot take idle as the sign for unlocking; canChangeSettings() is what counts.
    EXPECT_EQ(model->dictationState().phase().kind(),
        c.end == LockEnd::failureWhileListening ? DictationPhase::Kind::failed
                                                : DictationPhase::Kind::idle);
    ASSERT_TRUE(model->canChangeSettings());
    EXPECT_TRUE(unlocked(true));
}

// The lambda names each run after its case, as in
// Ends/SettingsLockDesktopTest.TheControlsAreUnlockedWhenTheDictationEnds/CancelWhileConnecting.
INSTANTIATE_TEST_SUITE_P(Ends, SettingsLockDesktopTest,
    ::testing::Values(LockCase {"CopyWithoutAField", LockEnd::copyWithoutField},
        LockCase {"CopyAfterAFailedInsertion", LockEnd::copyAfterFailedInsertion},
        LockCase {"CancelWhileConnecting", LockEnd::cancelWhileConnecting},
        LockCase {"FailureWhileListening", LockEnd::failureWhileListening}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks the texts shown for failures of audio capture. A capture error is turned into a key and
 * looked up, with its payload filled in, while an error from the engine brings its own text along.
 */
#include "Platform/AudioCaptureError.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AudioCaptureErrorTest, EachCaseHasItsOwnKeyWithAnEnglishText)
{
    const std::pair<AudioCaptureError, QString> keys[] = {
        {AudioCaptureError::deviceSelectionFailed(-50), u"error.audio.device_selection"_s},
        {AudioCaptureError::conversionFailed(u"x"_s), u"error.audio.conversion_failed"_s},
        {AudioCaptureError::unavailableInput(), u"error.audio.no_input"_s},
        {AudioCaptureError::invalidFormat(), u"error.audio.invalid_format"_s},
    };
    for (const auto &[error, key] : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(localizationKey(error), key);
        // A lookup that gives back the key itself counts as a missing text.
        EXPECT_NE(L10n::string(key), key);
        // No placeholder may be left over, whether or not the case carries a payload.
        EXPECT_FALSE(localizedDescription(error).contains(u"%@"_s));
    }
}

TEST(AudioCaptureErrorTest, DescriptionsFillInTheirPayload)
{
    // Five digits, so that grouping would show: "-10,851" does not contain "-10851".
    const QString status = localizedDescription(AudioCaptureError::deviceSelectionFailed(-10851));
    EXPECT_TRUE(status.contains(u"-10851"_s)) << "a status is shown without digit grouping";

    const QString conversion
        = localizedDescription(AudioCaptureError::conversionFailed(u"rate 0 Hz"_s));
    EXPECT_TRUE(conversion.contains(u"rate 0 Hz"_s));
}

TEST(AudioCaptureErrorTest, EngineFailuresKeepTheEngineText)
{
    // The engine's text is shown word for word, without a lookup.
    const AudioCaptureFailure engine = AudioEngineError {3, u"Connection refused"_s};
    EXPECT_EQ(localizedDescription(engine), u"Connection refused"_s);

    const AudioCaptureFailure capture = AudioCaptureError::unavailableInput();
    EXPECT_EQ(localizedDescription(capture), L10n::string(u"error.audio.no_input"));
}

} // namespace

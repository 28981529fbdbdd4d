/*
 * Turns a capture failure into text for the user: the kind selects a localization key, and the
 * status or detail text is filled in for the kinds that carry one. Engine errors skip the lookup
 * and keep their own description.
 */
#include "Platform/AudioCaptureError.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(const AudioCaptureError &error)
{
    switch (error.kind) {
    case AudioCaptureError::Kind::deviceSelectionFailed:
        return u"error.audio.device_selection"_s;
    case AudioCaptureError::Kind::conversionFailed:
        return u"error.audio.conversion_failed"_s;
    case AudioCaptureError::Kind::unavailableInput:
        return u"error.audio.no_input"_s;
    case AudioCaptureError::Kind::invalidFormat:
        return u"error.audio.invalid_format"_s;
    }
    // Reached only by a value outside the enumeration, which then reads as a missing input.
    return u"error.audio.no_input"_s;
}

QString localizedDescription(const AudioCaptureError &error)
{
    switch (error.kind) {
    case AudioCaptureError::Kind::deviceSelectionFailed:
        // A status is a plain number, not a quantity: no digit grouping.
        return L10n::format(localizationKey(error), {QString::number(qint64 {error.status})});
    case AudioCaptureError::Kind::conversionFailed:
        return L10n::format(localizationKey(error), {error.text});
    case AudioCaptureError::Kind::unavailableInput:
    // These kinds carry no detail, so they leave the switch for the plain lookup.
    case AudioCaptureError::Kind::invalidFormat:
        break;
    }
    return L10n::string(localizationKey(error));
}

QString localizedDescription(const AudioCaptureFailure &failure)
{
    if (const auto *engine = std::get_if<AudioEngineError>(&failure))
        return engine->description;
    // The variant has two alternatives and the engine error is ruled out above, so this get finds
    // its type.
    return localizedDescription(std::get<AudioCaptureError>(failure));
}

} // namespace Quillo

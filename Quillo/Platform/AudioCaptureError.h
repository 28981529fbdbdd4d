#pragma once

#include <QString>
#include <QtGlobal>

#include <variant>

namespace Quillo {

// Why the microphone capture could not be set up or moved to another device.
struct AudioCaptureError
{
    enum class Kind {
        // The sound server refused the input device; `status` is its answer.
        deviceSelectionFailed,
        // `text` says what could not be converted.
        conversionFailed,
        // There is no input device, or it delivers no usable format.
        unavailableInput,
        // The 16 kHz output format or its converter could not be built.
        invalidFormat,
    };

    Kind kind = Kind::unavailableInput;
    qint32 status = 0;
    QString text;

    static AudioCaptureError deviceSelectionFailed(qint32 status)
    {
        return {Kind::deviceSelectionFailed, status, {}};
    }
    static AudioCaptureError conversionFailed(QString text)
    {
        return {Kind::conversionFailed, 0, std::move(text)};
    }
    static AudioCaptureError unavailableInput() { return {Kind::unavailableInput, 0, {}}; }
    static AudioCaptureError invalidFormat() { return {Kind::invalidFormat, 0, {}}; }

    bool operator==(const AudioCaptureError &) const = default;
};

QString localizationKey(const AudioCaptureError &error);
QString localizedDescription(const AudioCaptureError &error);

// The audio engine's own failure to prepare or start, passed on unchanged: the sound server's
// error code and its message.
struct AudioEngineError
{
    qint32 code = 0;
    QString description;

    bool operator==(const AudioEngineError &) const = default;
};

// What starting, preparing or moving the capture can fail with.
using AudioCaptureFailure = std::variant<AudioCaptureError, AudioEngineError>;

// The text shown to the user: ours for a capture error, the engine's own for an engine error.
QString localizedDescription(const AudioCaptureFailure &failure);

} // namespace Quillo

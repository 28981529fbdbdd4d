#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillo {

// The first text message on a realtime speech connection: how the audio is encoded, which
// recognition features are on, the vocabulary context and the translation target.
struct SonioxStartRequest
{
    struct Context
    {
        QStringList terms;

        bool operator==(const Context &) const = default;
    };

    struct Translation
    {
        QString type = QStringLiteral("one_way");
        // Two-letter code of the target language.
        QString targetLanguage;

        bool operator==(const Translation &) const = default;
    };

    // A secret: the temporary key of the dictation's speech lease.
    QString apiKey;
    QString model = QStringLiteral("stt-rt-v5");
    QString audioFormat = QStringLiteral("pcm_s16le");
    int sampleRate = 16000;
    int numChannels = 1;
    bool enableLanguageIdentification = true;
    bool enableEndpointDetection = true;
    int maxEndpointDelayMS = 800;
    std::optional<Context> context;
    std::optional<Translation> translation;

    bool operator==(const SonioxStartRequest &) const = default;

    // Leaves out the context when there are no terms and the translation when there is no
    // target.
    static SonioxStartRequest make(
        QString apiKey, const QStringList &terms, const std::optional<QString> &targetLanguage);

    // Compact JSON; absent optionals are left out, never written as null.
    QString encoded() const;
};

} // namespace Quillo

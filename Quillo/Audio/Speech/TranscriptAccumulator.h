#pragma once

#include "Audio/Speech/SonioxResponse.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Quillo {

// The running transcript of one realtime connection, and its translation, merged from the
// token lists of successive replies. The texts are raw: they still hold the service's "<end>"
// and "<fin>" marker tokens.
struct TranscriptAccumulator
{
    QString rawOriginalFinalText;
    // The non-final original text of the latest reply that had any original tokens.
    QString rawOriginalProvisionalText;
    QString rawTranslationFinalText;
    QString rawTranslationProvisionalText;
    // The final original text holds the marker that ends a finalize request.
    bool hasFinalizationMarker = false;

    bool operator==(const TranscriptAccumulator &) const = default;

    void appendTokens(const std::vector<SonioxToken> &tokens);

    // Final followed by provisional text, without markers, untrimmed.
    QString originalText() const;
    QString translationText() const;
};

// `text` without any "<end>", "<fin>", "</end>" or "</fin>" marker (any letter case, white
// space allowed inside the brackets); nothing else changes.
QString removingTranscriptMarkers(QStringView text);

} // namespace Quillo

/*
 * Merges successive token lists into a running original text and a running translation, kept
 * apart. Final text only grows, while provisional text is replaced by each list that has tokens of
 * its kind. Markers stay in the stored text and are taken out when it is read.
 */
#include "Audio/Speech/TranscriptAccumulator.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QRegularExpression &markerPattern()
{
    static const QRegularExpression pattern(
        u"<\\s*/?\\s*(?:end|fin)\\s*>"_s, QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Only the opening form counts: the service ends a finalize request with "<fin>".
const QRegularExpression &finalizationPattern()
{
    static const QRegularExpression pattern(
        u"<\\s*fin\\s*>"_s, QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// With final "Hel" and provisional "lo", a final token "lo" and a provisional " wor" give "Hello"
// and " wor". A reply without tokens of this kind changes nothing, so the provisional text
// survives it.
void merge(
    const std::vector<const SonioxToken *> &tokens, QString &finalText, QString &provisionalText)
{
    if (tokens.empty())
        return;
    provisionalText.clear();
    for (const SonioxToken *token : tokens)
        (token->isFinal ? finalText : provisionalText) += token->text;
}

} // namespace

void TranscriptAccumulator::appendTokens(const std::vector<SonioxToken> &tokens)
{
    std::vector<const SonioxToken *> original;
    std::vector<const SonioxToken *> translation;
    for (const SonioxToken &token : tokens)
        (token.isTranslation() ? translation : original).push_back(&token);

    merge(original, rawOriginalFinalText, rawOriginalProvisionalText);
    merge(translation, rawTranslationFinalText, rawTranslationProvisionalText);
    // Searches the whole final text, so a marker split over two replies, "<f" then "in>", is still
    // found.
    hasFinalizationMarker = rawOriginalFinalText.contains(finalizationPattern());
}

QString TranscriptAccumulator::originalText() const
{
    return removingTranscriptMarkers(rawOriginalFinalText + rawOriginalProvisionalText);
}

QString TranscriptAccumulator::translationText() const
{
    return removingTranscriptMarkers(rawTranslationFinalText + rawTranslationProvisionalText);
}

QString removingTranscriptMarkers(QStringView text)
{
    return text.toString().remove(markerPattern());
}

} // namespace Quillo

#pragma once

#include "Dictation/TranscriptResultPresentation.h"

#include <optional>
#include <utility>

namespace Quillo {

// How a delivered session ended: inserted, or left for the user to copy.
class DictationDeliveryOutcome
{
public:
    enum class Kind { copy, inserted };

    static DictationDeliveryOutcome copy(TranscriptResultPresentation presentation)
    {
        return DictationDeliveryOutcome(Kind::copy, std::move(presentation));
    }
    static DictationDeliveryOutcome inserted() { return DictationDeliveryOutcome(Kind::inserted); }

    Kind kind() const { return m_kind; }
    // What the copy panel shows; present exactly for `copy`.
    const std::optional<TranscriptResultPresentation> &presentation() const
    {
        return m_presentation;
    }

    bool operator==(const DictationDeliveryOutcome &) const = default;

private:
    explicit DictationDeliveryOutcome(
        Kind kind, std::optional<TranscriptResultPresentation> presentation = std::nullopt)
        : m_kind(kind), m_presentation(std::move(presentation))
    { }

    Kind m_kind;
    std::optional<TranscriptResultPresentation> m_presentation;
};

} // namespace Quillo

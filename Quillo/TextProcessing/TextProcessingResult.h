#pragma once

#include "TextProcessing/CloudTextProcessingError.h"
#include "TextProcessing/TextProcessingMetadata.h"

#include <QString>

#include <optional>

namespace Quillo {

// What the text processing of a session returns.
struct TextProcessingResult
{
    // The final text to insert, show and store.
    QString text;
    TextProcessingMetadata metadata;
    // Why the backend rewrite was not used; absent when it succeeded or none was asked for.
    std::optional<CloudTextProcessingError> failure;

    bool operator==(const TextProcessingResult &) const = default;
};

} // namespace Quillo

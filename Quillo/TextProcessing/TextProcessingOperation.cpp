/*
 * True for both operations that translate, with or without cleanup; historyTranslationLabel
 * depends on it.
 */
#include "TextProcessing/TextProcessingOperation.h"

namespace Quillo {

bool isTranslation(TextProcessingOperation operation)
{
    return operation == TextProcessingOperation::translation
        || operation == TextProcessingOperation::cleanupAndTranslation;
}

} // namespace Quillo

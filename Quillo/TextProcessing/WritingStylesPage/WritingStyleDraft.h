#pragma once

#include "TextProcessing/CustomWritingStyle.h"

namespace Quillo {

// The style the editor opens with: a copy of a stored custom style to edit, or a new one with a
// fresh id and empty fields. Nothing of it is stored until the editor saves.
struct WritingStyleDraft
{
    CustomWritingStyle value;
    bool editing = false;

    bool operator==(const WritingStyleDraft &) const = default;
};

} // namespace Quillo

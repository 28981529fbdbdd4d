#pragma once

#include "TextProcessing/WritingStyleError.h"

#include <QString>

#include <optional>

namespace Quillo {

// A user's own writing style: a name and a free instruction for the backend rewrite.
struct CustomWritingStyle
{
    static constexpr int maximumNameLength = 40;
    static constexpr int maximumInstructionsLength = 2000;

    // The 36-character string form of a UUID.
    QString id;
    QString name;
    QString instructions;

    // A style with a fresh random id in upper-case UUID form, for a style about to be added.
    static CustomWritingStyle withNewID(const QString &name, const QString &instructions);

    // Name and instructions trimmed of white space and line breaks at both ends; the id as is.
    CustomWritingStyle normalized() const;

    bool operator==(const CustomWritingStyle &) const = default;
};

// The first rule the style breaks, checked in this order: the id is a UUID string, then the
// trimmed name (non-empty, at most 40 scalars), then the trimmed instructions (non-empty, at
// most 2000 scalars).
std::optional<WritingStyleError> validateCustomStyle(const CustomWritingStyle &style);

// The key under which two style names count as the same name.
QString foldedStyleName(const QString &name);

} // namespace Quillo

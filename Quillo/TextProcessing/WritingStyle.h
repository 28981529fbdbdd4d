#pragma once

#include "TextProcessing/CustomWritingStyle.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

// How the final text of a dictation is rewritten: one of four built-in styles, or a custom
// style carrying the user's name and instruction.
class WritingStyle
{
public:
    enum class Kind { direct, correction, light, deep, custom };

    // correction, the style that stands in wherever an id does not resolve.
    WritingStyle() = default;

    static WritingStyle direct() { return WritingStyle(Kind::direct); }
    static WritingStyle correction() { return WritingStyle(Kind::correction); }
    static WritingStyle light() { return WritingStyle(Kind::light); }
    static WritingStyle deep() { return WritingStyle(Kind::deep); }
    static WritingStyle custom(CustomWritingStyle style);

    // direct, correction, light, deep, in this order.
    static QList<WritingStyle> builtInStyles();

    Kind kind() const { return m_kind; }
    // Set exactly when the kind is custom.
    const std::optional<CustomWritingStyle> &customStyle() const { return m_custom; }

    // The built-in id ("direct", ...) or the custom style's id.
    QString id() const;
    // The localized title of a built-in style; a custom style's own name.
    QString title() const;

    bool operator==(const WritingStyle &) const = default;

private:
    explicit WritingStyle(Kind kind) : m_kind(kind) { }

    Kind m_kind = Kind::correction;
    std::optional<CustomWritingStyle> m_custom;
};

} // namespace Quillo

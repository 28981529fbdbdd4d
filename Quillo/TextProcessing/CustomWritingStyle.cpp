#include "TextProcessing/CustomWritingStyle.h"

#include "Support/Unicode.h"

#include <QUuid>

namespace Quillo {
namespace {

bool isHexDigit(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f')
        || (unit >= u'A' && unit <= u'F');
}

// Exactly 8-4-4-4-12 hexadecimal digits, either case. QUuid::fromString would also take
// braces and other spellings that a stored id must not have.
bool isUuidString(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

} // namespace

CustomWritingStyle CustomWritingStyle::withNewID(const QString &name, const QString &instructions)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name, instructions};
}

CustomWritingStyle CustomWritingStyle::normalized() const
{
    return {id, Unicode::trimmed(name), Unicode::trimmed(instructions)};
}

std::optional<WritingStyleError> validateCustomStyle(const CustomWritingStyle &style)
{
    if (!isUuidString(style.id))
        return WritingStyleError::invalidCard;
    const QString name = Unicode::trimmed(style.name);
    if (name.isEmpty())
        return WritingStyleError::emptyName;
    if (Unicode::scalarCount(name) > CustomWritingStyle::maximumNameLength)
        return WritingStyleError::longName;
    const QString instructions = Unicode::trimmed(style.instructions);
    if (instructions.isEmpty())
        return WritingStyleError::emptyInstructions;
    if (Unicode::scalarCount(instructions) > CustomWritingStyle::maximumInstructionsLength)
        return WritingStyleError::longInstructions;
    return std::nullopt;
}

QString foldedStyleName(const QString &name)
{
    return Unicode::folded(Unicode::trimmed(name));
}

} // namespace Quillo

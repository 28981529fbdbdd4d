#include "TextProcessing/CustomWritingStyle.h"

#include "Support/Unicode.h"
#include "Support/UuidText.h"

#include <QUuid>

namespace Quillo {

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
    if (!isUuidText(style.id))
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

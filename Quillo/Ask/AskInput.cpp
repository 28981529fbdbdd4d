/*
 * Builds a checked AskInput or returns the first failure found; the language code cannot fail,
 * since an unknown one falls back to English.
 */
#include "Ask/AskInput.h"

#include "Localization/InterfaceLanguage.h"
#include "Support/Unicode.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString requestLanguageCode(const QString &code)
{
    // Neither spelling is a raw value of InterfaceLanguage, so without this step both would end as
    // "en".
    if (code == u"zh-Hans" || code == u"zh-CN")
        return u"zh"_s;
    if (fromRawValue<InterfaceLanguage>(code))
        return code;
    return u"en"_s;
}

} // namespace

Result<AskInput, AskFailure> AskInput::make(
    const QString &instruction, const QString &selection, const QString &languageCode)
{
    const QString trimmedInstruction = Unicode::trimmed(instruction);
    if (trimmedInstruction.isEmpty())
        return AskFailure::noSpeech;
    // The limit itself is allowed: 4000 scalars pass, 4001 fail. A character outside the BMP
    // counts once, though QString stores it as two units.
    if (Unicode::scalarCount(trimmedInstruction) > maximumInstructionLength)
        return AskFailure::inputTooLong;
    if (Unicode::scalarCount(selection) > maximumSelectionLength)
        return AskFailure::selectionTooLong;
    return AskInput {trimmedInstruction, selection, requestLanguageCode(languageCode)};
}

} // namespace Quillo

/*
 * Turns an error into its message key, such as "writing_style.error.busy".
 */
#include "TextProcessing/WritingStyleError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(WritingStyleError error)
{
    return u"writing_style.error."_s + rawValue(error);
}

} // namespace Quillo

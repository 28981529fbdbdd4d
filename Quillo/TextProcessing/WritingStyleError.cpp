#include "TextProcessing/WritingStyleError.h"

#include "App/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(WritingStyleError error)
{
    return u"writing_style.error."_s + rawValue(error);
}

QString localizedDescription(WritingStyleError error)
{
    return L10n::string(localizationKey(error));
}

} // namespace Quillo

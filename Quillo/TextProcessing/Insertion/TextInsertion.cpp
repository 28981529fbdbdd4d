#include "TextProcessing/Insertion/TextInsertion.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(TextInsertionError error)
{
    switch (error) {
    case TextInsertionError::noFocusedTarget:
        return u"error.insertion.no_target"_s;
    case TextInsertionError::accessibilityRequired:
        return u"error.insertion.accessibility_required"_s;
    case TextInsertionError::targetChanged:
        return u"ask.error.targetChanged"_s;
    case TextInsertionError::pasteFailed:
        return u"error.insertion.paste_failed"_s;
    case TextInsertionError::writeUnconfirmed:
        return u"ask.error.writeFailed"_s;
    }
    return u"error.insertion.no_target"_s;
}

} // namespace Quillo

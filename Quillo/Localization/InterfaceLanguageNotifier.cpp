/*
 * Passes a language change to the notifier's own thread by queueing a lambda that emits the
 * signal.
 */
#include "Localization/InterfaceLanguageNotifier.h"

namespace Quillo {

void InterfaceLanguageNotifier::post(InterfaceLanguage language)
{
    QMetaObject::invokeMethod(
        this, [this, language] { Q_EMIT interfaceLanguageDidChange(language); },
        Qt::QueuedConnection);
}

} // namespace Quillo

#pragma once

#include "Localization/InterfaceLanguage.h"

#include <QObject>

namespace Quillo {

// Announces "QuilloInterfaceLanguageDidChange": windows and menus re-localize on
// interfaceLanguageDidChange. The one instance is L10n::notifier(), on the main thread.
class InterfaceLanguageNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Queues the announcement to this object's thread: it is emitted from the event loop, never
    // inside this call, even when the caller runs on that thread.
    void post(InterfaceLanguage language);

Q_SIGNALS:
    void interfaceLanguageDidChange(Quillo::InterfaceLanguage language);
};

} // namespace Quillo

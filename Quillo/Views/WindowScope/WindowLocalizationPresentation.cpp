/*
 * Takes a snapshot at construction and again on each language change, storing it before the signal
 * so that slots read the new values.
 */
#include "Views/WindowScope/WindowLocalizationPresentation.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"

namespace Quillo {

WindowLocalizationPresentation::WindowLocalizationPresentation(QObject *parent)
    : QObject(parent), current(AppLocalizationSnapshot::current())
{
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &WindowLocalizationPresentation::rebuildSnapshot);
}

void WindowLocalizationPresentation::rebuildSnapshot()
{
    current = AppLocalizationSnapshot::current();
    // Sent without comparing, so the new snapshot may equal the last one.
    Q_EMIT snapshotChanged();
}

} // namespace Quillo

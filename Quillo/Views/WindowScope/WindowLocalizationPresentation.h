#pragma once

#include "Views/WindowScope/AppLocalizationSnapshot.h"

#include <QObject>

namespace Quillo {

// One window's localization snapshot, rebuilt from L10n whenever the interface language
// changes; the announcement's own payload is not read.
class WindowLocalizationPresentation : public QObject
{
    Q_OBJECT

public:
    explicit WindowLocalizationPresentation(QObject *parent = nullptr);

    const AppLocalizationSnapshot &snapshot() const { return current; }
    void rebuildSnapshot();

Q_SIGNALS:
    void snapshotChanged();

private:
    AppLocalizationSnapshot current;
};

} // namespace Quillo

#pragma once

#include "Settings/SettingsCategory.h"

#include <QObject>

class QScrollArea;

namespace Quillo {

class SettingsPresentation;

// Brings a pane's scroll area back where the user left it: records its vertical offset in the
// presentation while the user scrolls, and when the area is first shown scrolls it back to the
// recorded offset one event-loop turn later, unless the settings were opened at a destination
// (then the current offset is recorded and the window scrolls to the destination itself). Lives
// as a child of the scroll area.
class RememberedScrollPosition final : public QObject
{
    Q_OBJECT

public:
    RememberedScrollPosition(
        QScrollArea &area, SettingsPresentation &presentation, SettingsCategory category);

    bool isRestoring() const { return restoring; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void restore(int offset);
    void record();

    QScrollArea &area;
    SettingsPresentation &presentation;
    SettingsCategory category;
    bool attached = false;
    // A restore is pending; recording waits for it.
    bool restoring = false;
};

} // namespace Quillo

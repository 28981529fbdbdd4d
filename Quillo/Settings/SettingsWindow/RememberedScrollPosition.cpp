/*
 * Carries one category's scroll offset between a scroll area and the presentation's map of
 * offsets. The first Show event queues attach, which either queues restore or records the current
 * offset at once. record ignores changes before that first show, while a restore is pending, and
 * while another category is current.
 */
#include "Settings/SettingsWindow/RememberedScrollPosition.h"

#include "Settings/SettingsPresentation.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace Quillo {

RememberedScrollPosition::RememberedScrollPosition(
    QScrollArea &area, SettingsPresentation &presentation, SettingsCategory category)
    : QObject(&area), area(area), presentation(presentation), category(category)
{
    area.installEventFilter(this);
    connect(area.verticalScrollBar(), &QScrollBar::valueChanged, this,
        &RememberedScrollPosition::record);
}

bool RememberedScrollPosition::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &area && event->type() == QEvent::Show && !attached) {
        // Set before queuing, so a later Show cannot queue attach again.
        attached = true;
        QMetaObject::invokeMethod(this, &RememberedScrollPosition::attach, Qt::QueuedConnection);
    }
    return false;
}

void RememberedScrollPosition::attach()
{
    const auto &offsets = presentation.scrollOffsets();
    const auto recorded = offsets.find(category);
    if (!presentation.destination() && recorded != offsets.end()) {
        restoring = true;
        QMetaObject::invokeMethod(
            this, [this, offset = recorded->second] { restore(offset); }, Qt::QueuedConnection);
        return;
    }
    restoring = false;
    record();
}

void RememberedScrollPosition::restore(int offset)
{
    if (presentation.category() != category)
        return;
    // Settles the pending layout first, because setValue clamps to the scroll bar's range: with a
    // maximum of 200, an offset of 300 would end as 200.
    if (QWidget *content = area.widget(); content && content->layout())
        content->layout()->activate();
    area.verticalScrollBar()->setValue(offset);
    // Cleared only after setValue, so the valueChanged it emits is not recorded; record then
    // stores the offset actually reached.
    restoring = false;
    record();
}

void RememberedScrollPosition::record()
{
    if (restoring || !attached || presentation.category() != category)
        return;
    presentation.scrollOffsets()[category] = std::max(area.verticalScrollBar()->value(), 0);
}

} // namespace Quillo

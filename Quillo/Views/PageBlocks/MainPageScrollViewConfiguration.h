#pragma once

class QAbstractScrollArea;
class QWidget;

// The scroll areas of the pages, the settings panes, help and feedback show overlay scroll bars:
// they lie over the content's trailing edge instead of taking a column of their own, and show
// while the content scrolls or under the pointer. ApplicationStyle draws them so.
namespace Quillo::MainPageScrollViewConfiguration {

void apply(QAbstractScrollArea &area);

// Whether `widget` is such a scroll area or one of its scroll bars.
bool isApplied(const QWidget *widget);

} // namespace Quillo::MainPageScrollViewConfiguration

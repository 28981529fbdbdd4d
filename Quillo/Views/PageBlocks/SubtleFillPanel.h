#pragma once

#include <QWidget>

namespace Quillo {

// A rounded rectangle of radius 10 in the pages' subtle fill, behind whatever layout it is given:
// the history page's search field, the home page's readiness tiles.
class SubtleFillPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Quillo

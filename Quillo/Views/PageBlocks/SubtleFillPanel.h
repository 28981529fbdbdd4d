#pragma once

#include <QWidget>

namespace Quillo {

// A rounded rectangle in the pages' subtle fill, behind whatever layout it is given: the history
// page's search field, the home page's readiness tiles (radius 10), the vocabulary page's
// transfer status and empty state (radius 12).
class SubtleFillPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SubtleFillPanel(QWidget *parent = nullptr, qreal radius = 10);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal radius;
};

} // namespace Quillo

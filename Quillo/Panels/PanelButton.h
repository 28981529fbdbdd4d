#pragma once

#include <QAbstractButton>
#include <QColor>

namespace Quillo {

// A text button of the copy panel: its title in 14-pixel semibold white, 12 pixels from each
// side, 28 high, on a rounded rectangle of `background`; never shortened.
class PanelButton : public QAbstractButton
{
    Q_OBJECT

public:
    PanelButton(const QColor &background, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background;
};

} // namespace Quillo

#pragma once

#include <QPalette>
#include <QWidget>

namespace Quillo {

// A rounded panel behind other views: filled with a colour of the palette at some opacity, and
// outlined in the text colour when `outlineOpacity` is above zero.
class RoundedPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        qreal cornerRadius = 0;
        QPalette::ColorRole fill = QPalette::Window;
        float fillOpacity = 1;
        float outlineOpacity = 0;
    };

    explicit RoundedPanel(Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look;
};

} // namespace Quillo

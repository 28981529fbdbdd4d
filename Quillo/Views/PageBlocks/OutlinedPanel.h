#pragma once

#include <QWidget>

namespace Quillo {

// A rounded rectangle filled with the text colour at 2.5 % opacity and outlined, 1 pixel wide,
// with the text colour at `outlineOpacity`, behind whatever layout it is given: the cards of the
// translation and writing-style pages, the translation page's language button.
class OutlinedPanel : public QWidget
{
    Q_OBJECT

public:
    explicit OutlinedPanel(
        qreal radius = 10, qreal outlineOpacity = 0.08, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal radius;
    qreal outlineOpacity;
};

} // namespace Quillo

#pragma once

#include <QWidget>

class QPainter;
class QRectF;

namespace Quillo {

// A card of the pages: a rounded rectangle of radius 14 in the control background colour of the
// palette, outlined as drawMainPageCardBorder draws an unselected card. Its children are laid out
// by whatever layout it is given.
class MainPageCard : public QWidget
{
    Q_OBJECT

public:
    explicit MainPageCard(QWidget *parent = nullptr);

    // The card's look over `bounds` of another widget, for lists that draw their cards behind
    // their rows.
    static void paint(QPainter &painter, const QRectF &bounds, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Quillo

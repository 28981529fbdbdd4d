#pragma once

#include <QWidget>

class QTimer;

namespace Quillo {

// A small spinning indicator of work in progress; it turns only while shown.
class ActivityIndicator final : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityIndicator(int side, QWidget *parent = nullptr);

    // One frame of the indicator in `box`; `step` counts the frames.
    static void draw(QPainter &painter, const QRectF &box, const QColor &colour, int step);
    // Frames per turn and their interval.
    static constexpr int steps = 12;
    static constexpr int stepMilliseconds = 80;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *timer;
    int step = 0;
};

} // namespace Quillo

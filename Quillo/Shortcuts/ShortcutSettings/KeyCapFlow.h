#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

namespace Quillo {

// Lays its items out left to right in rows that wrap when the next item would run past the width,
// `spacing` apart in a row and between rows, whatever the layout direction of the widget: a
// shortcut's keys read in the order they are pressed. An item wider than the width is narrowed
// to it (a wrapping label then grows in height).
class KeyCapFlow final : public QLayout
{
    Q_OBJECT

public:
    explicit KeyCapFlow(int spacing, QWidget *parent = nullptr);
    ~KeyCapFlow() override;

    // Each item's place for `sizes` in `width`; the height taken is the last row's bottom.
    struct Arrangement
    {
        QList<QRect> frames;
        int height = 0;
    };
    static Arrangement arrange(const QList<QSize> &sizes, int width, int spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &bounds) override;

    // The width laid out when nobody proposes one.
    static constexpr int defaultWidth = 290;

private:
    Arrangement arrangeItems(int width) const;

    int gap;
    QList<QLayoutItem *> items;
};

} // namespace Quillo

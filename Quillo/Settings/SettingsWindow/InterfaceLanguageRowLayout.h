#pragma once

#include <QLayout>

#include <array>

namespace Quillo {

// Two items, a text column and a picker: side by side, both centred vertically and the picker
// `pickerWidth` wide at the trailing edge, when the row is at least `horizontalMinimum` wide;
// otherwise the picker under the text, 12 below it, at the leading edge.
class InterfaceLanguageRowLayout final : public QLayout
{
public:
    InterfaceLanguageRowLayout(
        QWidget *text, QWidget *picker, int horizontalMinimum, int pickerWidth, QWidget *parent);
    ~InterfaceLanguageRowLayout() override;

    bool isSideBySide(int width) const { return width >= horizontalMinimum; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    static constexpr int gap = 20;
    static constexpr int stackedSpacing = 12;
    int textWidth(int width) const;

    std::array<QLayoutItem *, 2> items;
    int horizontalMinimum;
    int pickerWidth;
};

} // namespace Quillo

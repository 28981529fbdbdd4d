/*
 * Places a text and a picker beside each other or stacked, depending on the width given. The same
 * test and the same measurements serve heightForWidth, which asks for space, and setGeometry,
 * which fills it; if they differed, the stacked picker could fall outside the row. The pair of
 * items is fixed at construction and owned here.
 */
#include "Settings/SettingsWindow/InterfaceLanguageRowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace Quillo {

namespace {

// A wrapping text grows taller as it gets narrower, so its height must be asked for at the width
// it will really have.
int heightAt(const QLayoutItem &item, int width)
{
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

} // namespace

InterfaceLanguageRowLayout::InterfaceLanguageRowLayout(
    QWidget *text, QWidget *picker, int horizontalMinimum, int pickerWidth, QWidget *parent)
    : QLayout(parent)
    , items {new QWidgetItem(text), new QWidgetItem(picker)}
    , horizontalMinimum(horizontalMinimum)
    , pickerWidth(pickerWidth)
{
    setContentsMargins(0, 0, 0, 0);
    // QLayout::addWidget would hand a new item to addItem, which deletes it; addChildWidget only
    // ties the widget to the layout's parent.
    addChildWidget(text);
    addChildWidget(picker);
}

InterfaceLanguageRowLayout::~InterfaceLanguageRowLayout()
{
    // Deletes the layout items only; the widgets belong to their parent widget.
    for (QLayoutItem *item : items)
        delete item;
}

void InterfaceLanguageRowLayout::addItem(QLayoutItem *item)
{
    // The row holds exactly its two items.
    delete item;
}

QLayoutItem *InterfaceLanguageRowLayout::itemAt(int index) const
{
    // Qt walks a layout until itemAt returns null, so an index out of range must give null.
    return index >= 0 && index < int(items.size()) ? items[size_t(index)] : nullptr;
}

QLayoutItem *InterfaceLanguageRowLayout::takeAt(int)
{
    return nullptr;
}

int InterfaceLanguageRowLayout::count() const
{
    return int(items.size());
}

int InterfaceLanguageRowLayout::textWidth(int width) const
{
    return isSideBySide(width) ? width - pickerWidth - gap : width;
}

int InterfaceLanguageRowLayout::heightForWidth(int width) const
{
    const int text = heightAt(*items[0], textWidth(width));
    const int picker = heightAt(*items[1], pickerWidth);
    return isSideBySide(width) ? std::max(text, picker) : text + stackedSpacing + picker;
}

QSize InterfaceLanguageRowLayout::sizeHint() const
{
    return {horizontalMinimum, heightForWidth(horizontalMinimum)};
}

QSize InterfaceLanguageRowLayout::minimumSize() const
{
    return {pickerWidth, heightForWidth(pickerWidth)};
}

void InterfaceLanguageRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int width = rect.width();
    const int textHeight = heightAt(*items[0], textWidth(width));
    const int pickerHeight = heightAt(*items[1], pickerWidth);
    QRect text;
    QRect picker;
    if (isSideBySide(width)) {
        text = QRect(
            rect.x(), rect.y() + (rect.height() - textHeight) / 2, textWidth(width), textHeight);
        // QRect::right() is x + width - 1, hence the + 1. In a row 500 wide at x 0 the picker
        // starts at 499 + 1 - 220 = 280, which is the text's 260 plus the gap of 20.
        picker = QRect(rect.right() + 1 - pickerWidth,
            rect.y() + (rect.height() - pickerHeight) / 2, pickerWidth, pickerHeight);
    } else {
        text = QRect(rect.x(), rect.y(), width, textHeight);
        picker = QRect(rect.x(), rect.y() + textHeight + stackedSpacing, pickerWidth, pickerHeight);
    }
    // Both rectangles are worked out left to right; visualRect mirrors them within the row for
    // right-to-left layouts, so that picker at 280 lands at 0.
    items[0]->setGeometry(QStyle::visualRect(parentWidget()->layoutDirection(), rect, text));
    items[1]->setGeometry(QStyle::visualRect(parentWidget()->layoutDirection(), rect, picker));
}

} // namespace Quillo

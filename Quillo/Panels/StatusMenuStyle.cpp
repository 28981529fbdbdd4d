#include "Panels/StatusMenuStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace Quillo {

namespace {

// Between the far text and the item's trailing edge: the room the style keeps there, and more so
// that a submenu arrow never touches the value.
constexpr int trailingRoom = 15 + 8;
constexpr int extraRoom = 8;

bool hasFarText(const QStyleOptionMenuItem &item)
{
    return item.text.contains(u'\t');
}

} // namespace

void StatusMenuStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || item == nullptr)
        return QProxyStyle::drawControl(element, option, painter, widget);

    QStyleOptionMenuItem row = *item;
    if (row.checkType != QStyleOptionMenuItem::NotCheckable && !row.checked)
        row.checkType = QStyleOptionMenuItem::NotCheckable;
    const qsizetype tab = row.text.indexOf(u'\t');
    const QString farText = tab < 0 ? QString() : row.text.mid(tab + 1);
    if (tab >= 0)
        row.text.truncate(tab);
    painter->save();
    if (row.direction == Qt::RightToLeft) {
        // The base style aligns the title by the painter's direction, and lays it out in that
        // direction too: isolated, a title reads in its own direction on the leading side.
        painter->setLayoutDirection(Qt::RightToLeft);
        row.text = QChar(0x2068) + row.text + QChar(0x2069);
    }
    QProxyStyle::drawControl(element, &row, painter, widget);
    painter->restore();
    if (farText.isEmpty())
        return;

    const QRect area = row.rect;
    const int width = row.reservedShortcutWidth;
    const QRect farRect = visualRect(row.direction, area,
        QRect(area.right() + 1 - trailingRoom - width, area.top(), width, area.height()));
    const bool highlighted
        = row.state.testFlag(State_Selected) && row.state.testFlag(State_Enabled);
    const QPalette::ColorGroup group
        = row.state.testFlag(State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QColor colour;
    if (highlighted)
        colour = row.palette.color(group, QPalette::HighlightedText);
    else if (row.menuItemType == QStyleOptionMenuItem::SubMenu)
        colour = row.palette.color(group, QPalette::Text);
    else
        colour = row.palette.color(group, QPalette::PlaceholderText);

    painter->save();
    painter->setFont(row.font);
    painter->setPen(colour);
    painter->drawText(farRect,
        int(visualAlignment(row.direction, Qt::AlignRight | Qt::AlignVCenter)) | Qt::TextSingleLine
            | Qt::TextHideMnemonic,
        farText);
    painter->restore();
}

QSize StatusMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type == CT_MenuItem && item != nullptr && hasFarText(*item))
        result.rwidth() += extraRoom;
    return result;
}

} // namespace Quillo

/*
 * Paints a sidebar row by hand and describes it to screen readers. The title, selection and hover
 * are kept as state; changing one schedules a repaint, and paintEvent combines them with the
 * palette and layout direction of the moment. The size hints and the painting use the same
 * constants and default icon frame, so a change to the row's measures has to keep both in step.
 * The first row constructed also installs the accessible factory.
 */
#include "Views/PageBlocks/SidebarToolButton.h"

#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PressableAccessible.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace Quillo {

namespace {

constexpr int rowHeight = 36;
constexpr int horizontalPadding = 12;
constexpr int spacing = 10;
constexpr qreal cornerRadius = 7;

// Both the size hint and the painting take their font here, so the measured title is the drawn
// one.
QFont titleFont(bool selected)
{
    return MainPageTypography::systemFont(14, selected ? QFont::Medium : QFont::Normal);
}

// A row as screen readers meet it: a page tab, selected while its page is shown, pressed to show
// its page.
class SidebarRowAccessible final : public PressableAccessible
{
public:
    explicit SidebarRowAccessible(SidebarToolButton *row)
        : PressableAccessible(row, QAccessible::PageTab)
    { }

    QAccessible::State state() const override
    {
        // The base fills in the general states. The selection is read from the row at each
        // request, so there is no second copy to keep in step.
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const SidebarToolButton *>(widget())->isSelected();
        return state;
    }
};

QAccessibleInterface *sidebarRowAccessible(const QString &className, QObject *object)
{
    // The metaobject's name includes the namespace, as does the name Qt passes in, so the two
    // compare equal.
    if (className != QLatin1StringView(SidebarToolButton::staticMetaObject.className()))
        return nullptr;
    return new SidebarRowAccessible(static_cast<SidebarToolButton *>(object));
}

} // namespace

SidebarToolButton::SidebarToolButton(const QString &title, const QString &icon,
    std::optional<int> iconSize, std::optional<QLocale> iconLocale, QWidget *parent)
    : QAbstractButton(parent), icon(icon), iconSize(iconSize), iconLocale(std::move(iconLocale))
{
    static const bool rowsInstalled = [] {
        QAccessible::installFactory(&sidebarRowAccessible);
        return true;
    }();
    Q_UNUSED(rowsInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setTitle(title);
}

void SidebarToolButton::setSelected(bool isSelected)
{
    // Setting the state the row already has announces nothing, so readers hear one event for each
    // real change.
    if (selected == isSelected)
        return;
    // Changed before the event goes out, so that a reader asking for the state in response gets
    // the new one.
    selected = isSelected;
    // Screen readers hear the row's selected state change as a selection event: the toolkit's
    // AT-SPI bridge passes on a state change of "selected" to none of them.
    QAccessibleEvent event(
        this, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&event);
    updateGeometry();
    update();
}

void SidebarToolButton::setTitle(const QString &title)
{
    setText(title);
    // The accessible name is set along with the text, so a new title cannot leave the old name
    // behind.
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize SidebarToolButton::sizeHint() const
{
    const int frame = iconSize.value_or(18);
    // Wide enough for the title in either weight, so that selecting a row never shortens it.
    const qreal textWidth = std::max(QFontMetricsF(titleFont(false)).horizontalAdvance(text()),
        QFontMetricsF(titleFont(true)).horizontalAdvance(text()));
    // Rounded up so that a fraction of a pixel does not cut the title: with the default frame, a
    // text 100.2 wide gives 24 + 18 + 10 + 101 = 153.
    return {2 * horizontalPadding + frame + spacing + int(std::ceil(textWidth)), rowHeight};
}

QSize SidebarToolButton::minimumSizeHint() const
{
    // Leaves out the title, so a layout may shrink the row to its symbol and padding, 24 + 18 = 42
    // by default; paintEvent shortens the title to fit.
    return {2 * horizontalPadding + iconSize.value_or(18), rowHeight};
}

void SidebarToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    // Selection wins over hover, and a row with neither gets no background at all.
    const qreal backgroundOpacity = selected ? 0.08 : hovered ? 0.045 : 0;
    if (backgroundOpacity > 0) {
        QColor fill = primary;
        fill.setAlphaF(float(backgroundOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }

    const QColor foreground = selected ? primary : palette().color(QPalette::PlaceholderText);
    const int frame = iconSize.value_or(18);
    // A given icon size sets both the frame's width and the symbol's font size; the two differ
    // only in their defaults.
    const QFont symbolFont = MainPageTypography::systemFont(iconSize.value_or(13));
    // Laid out leading to trailing; mirrored in a right-to-left window.
    const QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    // In a row 200 wide with the default frame, the symbol starts at 12 and the title at 40 with
    // 148 to fill. Mirrored, the symbol starts at 170 and the title at 12.
    const QRect symbolBox(content.left(), 0, frame, rowHeight);
    const QRect titleBox(
        content.left() + frame + spacing, 0, content.width() - frame - spacing, rowHeight);
    SymbolImage::draw(painter, icon,
        QRectF(QStyle::visualRect(layoutDirection(), rect(), symbolBox)), foreground, symbolFont,
        iconLocale.value_or(locale()));
    painter.setFont(titleFont(selected));
    painter.setPen(foreground);
    // Mirroring the box does not turn the text inside it, so the alignment is converted for the
    // direction separately.
    const QRect visualTitle = QStyle::visualRect(layoutDirection(), rect(), titleBox);
    painter.drawText(visualTitle,
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, visualTitle.width()));
    // Drawn last, so that the background and title do not cover it.
    SidebarFocusAppearance::draw(painter, *this);
}

void SidebarToolButton::enterEvent(QEnterEvent *event)
{
    // update() only schedules the painting, so paintEvent finds the flag already set.
    hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarToolButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace Quillo

/*
 * Draws a sign-in button entirely by hand and works out how wide it wants to be. The constructor
 * and the setters only store state and ask for a repaint; paintEvent() reads title, loading flag,
 * spinner step, enabled state, palette and layout direction afresh each time. Boxes are computed
 * for a left-to-right button and mirrored just before drawing. While loading, a timer advances the
 * spinner step and triggers the next repaint.
 */
#include "MainWindow/AuthenticationMethodButton.h"

#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int minimumButtonHeight = 48;
constexpr int horizontalPadding = 18;
constexpr int spacing = 10;
constexpr int symbolFrame = 22;
constexpr qreal cornerRadius = 14;

} // namespace

AuthenticationMethodButton::AuthenticationMethodButton(
    const QString &title, const QString &symbol, bool prominent, QWidget *parent)
    : QAbstractButton(parent), symbol(symbol), prominent(prominent), spinner(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(minimumButtonHeight);
    setTitle(title);
    spinner->setInterval(ActivityIndicator::stepMilliseconds);
    // The step wraps to 0 after the last one, so it stays within 0 to steps - 1 however long the
    // sign-in takes.
    connect(spinner, &QTimer::timeout, this, [this] {
        spinnerStep = (spinnerStep + 1) % ActivityIndicator::steps;
        update();
    });
}

void AuthenticationMethodButton::setTitle(const QString &title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

// An unchanged value returns early, since starting a running timer again would restart its
// interval and make the spinner stutter. The step is not reset, so a later loading phase continues
// from where the spinner stopped.
void AuthenticationMethodButton::setLoading(bool isLoading)
{
    if (loading == isLoading)
        return;
    loading = isLoading;
    if (loading)
        spinner->start();
    else
        spinner->stop();
    update();
}

// Must agree with the boxes in paintEvent(). The fixed parts are 36 + 22 + 20 + 16 = 94; at a
// width of 94 plus the text, the title box there gets the width less 92, so the title has 2 pixels
// to spare and is not elided.
QSize AuthenticationMethodButton::sizeHint() const
{
    const int textWidth
        = QFontMetrics(MainPageTypography::semibold14Alternate()).horizontalAdvance(text());
    return {
        2 * horizontalPadding + symbolFrame + 2 * spacing + textWidth + 16, minimumButtonHeight};
}

void AuthenticationMethodButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!isEnabled())
        painter.setOpacity(0.55);

    if (prominent) {
        // Starts the gradient at the leading edge, so brand blue lies under the symbol in both
        // directions.
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        QLinearGradient gradient(mirrored ? bounds.topRight() : bounds.topLeft(),
            mirrored ? bounds.topLeft() : bounds.topRight());
        gradient.setColorAt(0, brandBlue());
        gradient.setColorAt(1, QColor::fromRgbF(0.30f, 0.62f, 1.0f));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
    } else {
        QColor fill = primary;
        fill.setAlphaF(0.055f);
        QColor stroke = primary;
        stroke.setAlphaF(0.10f);
        painter.setBrush(fill);
        painter.setPen(QPen(stroke, 1));
    }
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);

    const QColor foreground = prominent ? QColor(Qt::white) : primary;
    const QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const auto visual = [this](const QRect &box) {
        return QRectF(QStyle::visualRect(layoutDirection(), rect(), box));
    };
    SymbolImage::draw(painter, symbol, visual({content.left(), 0, symbolFrame, height()}),
        foreground, MainPageTypography::systemFont(17, QFont::DemiBold), locale());

    const int markSide = 14;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1.
    const QRect markBox(
        content.right() - markSide + 1, (height() - markSide) / 2, markSide, markSide);
    if (loading) {
        ActivityIndicator::draw(
            painter, visual(markBox), prominent ? QColor(Qt::white) : brandBlue(), spinnerStep);
    } else {
        QColor arrow = foreground;
        arrow.setAlphaF(0.72f);
        SymbolImage::draw(painter, u"arrow.up.right"_s, visual(markBox), arrow,
            MainPageTypography::systemFont(12, QFont::DemiBold), locale());
    }

    const QRect titleBox(content.left() + symbolFrame + spacing, 0,
        markBox.left() - spacing - (content.left() + symbolFrame + spacing), height());
    painter.setFont(MainPageTypography::semibold14Alternate());
    painter.setPen(foreground);
    const QRectF title = visual(titleBox);
    painter.drawText(title,
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignVCenter | Qt::AlignLeading)),
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(title.width())));
    // Undoes the dimming of a disabled button before the focus appearance is drawn.
    painter.setOpacity(1);
    SidebarFocusAppearance::draw(painter, *this);
}

} // namespace Quillo

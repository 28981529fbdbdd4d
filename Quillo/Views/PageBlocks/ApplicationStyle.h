#pragma once

#include <QProxyStyle>

namespace Quillo {

// The application's style: the desktop's own, except that
// - the overflow button of a menu bar or tool bar shows a chevron drawn from the symbols. The
//   toolkit's picture of that button is an image file, and reading one loads every image-format
//   plugin, which then stay mapped in a program that only waits;
// - the scroll areas given overlay scroll bars (MainPageScrollViewConfiguration) have transient
//   ones, laid over their content;
// - a right-to-left push button with an icon shows its text beside the icon, where the toolkit's
//   label runs it away from the icon and over the button's edge.
class ApplicationStyle final : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};

} // namespace Quillo

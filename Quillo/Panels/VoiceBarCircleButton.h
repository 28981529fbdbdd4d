#pragma once

#include <QAbstractButton>
#include <QColor>

namespace Quillo {

// The round icon button of the voice bar: a symbol in `foreground` on a 26-pixel circle of
// `background`, the circle being the clickable area. Its help text is its tooltip and its
// accessible name. It never takes the keyboard focus.
class VoiceBarCircleButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int diameter = 26;

    VoiceBarCircleButton(const QString &symbolName, const QColor &foreground,
        const QColor &background, QWidget *parent = nullptr);

    void setHelp(const QString &help);
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QString symbolName;
    QColor foreground;
    QColor background;
};

} // namespace Quillo

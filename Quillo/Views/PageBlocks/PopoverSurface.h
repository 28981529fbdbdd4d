#pragma once

#include <QPointer>
#include <QWidget>

namespace Quillo {

// A popover: a popup window drawn as a surface of its own, the base colour in a rounded outline
// that sets it off from the window under it, with nothing of that window showing in its corners.
// It opens next to the button that asked for it, within the button's screen. While it is shown,
// screen readers find it on the accessibility bus as the last child of its parent widget (Qt
// lists no popup window there of its own accord).
class PopoverSurface : public QWidget
{
    Q_OBJECT

public:
    // Its content lies inside the outline, the bottom margin clear of the rounded corners.
    static constexpr int cornerRadius = 8;

    // `parent`: a plain widget (one that Qt gives no accessible interface of its own).
    explicit PopoverSurface(QWidget *parent = nullptr);

    // Below `button`, or above it when the screen has no room below (see `popoverFrame`); placed
    // there again whenever the button, its window or the popover moves, changes size or turns its
    // direction (a language change lays them out anew).
    void showBeside(const QWidget &button);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLater();
    void place();

    QPointer<const QWidget> anchor;
    bool placing = false;
};

} // namespace Quillo

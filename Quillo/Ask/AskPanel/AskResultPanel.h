#pragma once

#include <QWidget>

namespace Quillo {

// The Ask panel's window: titled, closable and resizable, above other windows, shown without
// taking the keyboard focus from the application in front; a click into it gives it the focus.
// Escape closes it while it has the focus. It stays for the next showing when closed.
class AskResultPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit AskResultPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    // By the title bar's button or by Escape.
    void closing();
    // The user moved or resized it, or the window system did.
    void frameChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace Quillo

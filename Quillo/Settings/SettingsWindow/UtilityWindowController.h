#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace Quillo {

class PreferenceDatabase;
class UtilityWindow;

// `frame` kept within `bounds`: a frame that fits stays where it is, one that sticks out is
// pushed back in, and one larger than the bounds is shrunk to them at their top or left edge.
QRect clampedWindowFrame(const QRect &frame, const QRect &bounds);

// One of the settings, help and feedback windows: a titled top-level window made on its first
// show with new content, and dropped with its content when closed; hiding keeps both. Its title
// follows the interface language; it comes back where it was left when it has a frame name,
// else centred on the screen in use; it never reaches beyond the visible area of its screen, also
// after the screens change; and Escape does not close it. Main thread.
class UtilityWindowController final : public QObject
{
    Q_OBJECT

public:
    struct Configuration
    {
        // The localization key of the title.
        QString titleKey;
        QSize initialSize;
        // Lowered on a screen too small for it, and applied again on a larger one.
        QSize minimumSize;
        // The preference the frame is kept under, written when the window is hidden or closed;
        // also the window's object name (the title's key without it, the same in every language).
        std::optional<QString> frameName;
        // The window's content, made once per window.
        std::function<QWidget *()> makeContent;
    };

    UtilityWindowController(
        Configuration configuration, PreferenceDatabase &preferences, QObject *parent = nullptr);
    ~UtilityWindowController() override;

    // Absent before the first show and after every close.
    QWidget *window() const;

    // Makes the window when there is none, fits it to its screen and brings it forward.
    void showWindow();
    // Hides the window, keeping it and its content.
    void hideWindow();
    // Closes and drops the window without asking shouldClose; didClose when there was one.
    void close();
    // Keeps the window and its minimum size within the available area of its screen.
    void fitToScreen();

    // Asked when the user closes the window; closing is refused when it answers false. The owner
    // sets it; without it the window always closes.
    std::function<bool()> shouldClose;

Q_SIGNALS:
    // A new window was made, before it is shown.
    void windowMade(QWidget *window);
    // The window was closed and dropped.
    void didClose();
    // The window stopped being the active one.
    void didResignKey();

private:
    friend class UtilityWindow;

    void makeWindow();
    void placeNewWindow();
    void saveFrame(const QWidget &window);
    void windowClosed();
    void retitle();
    void followScreen(QScreen *screen);

    Configuration configuration;
    PreferenceDatabase &preferences;
    QPointer<QWidget> m_window;
};

} // namespace Quillo

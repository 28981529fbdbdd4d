#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUuid>

#include <functional>

namespace Quillo {

class AskResultPanel;
class AskResultView;
class AskSession;
class Clock;
class PanelDesktop;
class Pasteboard;
class URLOpening;

// Shows the current Ask exchange in its panel, made on first use and kept: 560 × 480 at the
// centre of the available area of the screen under the pointer at every showing, kept 16 inside
// that area whenever it moves, is resized or the screens change, with a fresh result view each
// time. These sizes and margins are the frame's, the window manager's title bar included. Closing
// the panel, by its close button, its title bar or Escape, ends the exchange unless an answer is
// being generated. Apply goes to the session; retry and the settings button are requests to the
// model.
class AskResultWindowController final : public QObject
{
    Q_OBJECT

public:
    AskResultWindowController(AskSession &session, Pasteboard &pasteboard, URLOpening &opener,
        Clock &clock, PanelDesktop &desktop, QObject *parent = nullptr);
    ~AskResultWindowController() override;

    // Does nothing unless the session has an exchange with a result or a failure.
    void show();
    void hide();

    // None before the first showing.
    AskResultPanel *panel() const { return resultPanel; }
    AskResultView *view() const { return content; }

    // The pointer in global coordinates; the mouse cursor's position by default.
    std::function<QPoint()> pointerLocation;

Q_SIGNALS:
    void retryRequested(const QUuid &exchangeID);
    void settingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makePanel();
    void dropContent();
    void closeExchange(const QUuid &exchangeID);
    void endUnlessGenerating();
    void keepOnScreen();

    AskSession &session;
    Pasteboard &pasteboard;
    URLOpening &opener;
    Clock &clock;
    PanelDesktop &desktop;
    AskResultPanel *resultPanel = nullptr;
    // The panel's frame margins when it was last placed.
    QMargins placedMargins;
    QPointer<AskResultView> content;
};

} // namespace Quillo

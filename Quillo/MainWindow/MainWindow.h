#pragma once

#include <QWidget>

class QMenuBar;

namespace Quillo {

class MainView;
class PreferenceDatabase;

// The main window: made once and kept when closed (closing only hides it). It opens at 1080 by
// 700, never shrinks below 920 by 620, and comes back where the user left it: its frame is kept
// in the preferences under "QuilloMainWindow", written when the window is hidden.
class MainWindow final : public QWidget
{
    Q_OBJECT

public:
    MainWindow(MainView *content, PreferenceDatabase &preferences);

    static constexpr QStringView frameName = u"QuilloMainWindow";

    // Brings the window forward: shown, restored from a minimized state, active.
    void present();
    // Shows a hidden window without activating it; a shown or minimized one stays as it is.
    void showWithoutActivating();
    // Shows `menuBar` above the content; the window takes it over.
    void setMenuBar(QMenuBar *menuBar);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void restoreFrame();

    PreferenceDatabase &preferences;
};

} // namespace Quillo

#pragma once

#include "Localization/AppVersionString.h"

#include <QDialog>

class QLabel;

namespace Quillo {

// The application's about panel: the mark, the name and the version text of the installed
// information dictionary, in the interface language in force. Not modal; made once and kept.
class AboutPanel final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutPanel(QWidget *parent = nullptr);

    // Brings the panel forward.
    void present();

private:
    void localize();

    // Read once: the installed dictionary does not change while the program runs.
    AppVersion appVersion;
    QLabel *version;
};

} // namespace Quillo

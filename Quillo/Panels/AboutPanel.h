#pragma once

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

    QLabel *version;
};

} // namespace Quillo

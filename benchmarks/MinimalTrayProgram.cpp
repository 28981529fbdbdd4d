// The yardstick of idle-resident.py: what a Qt 6 program with a 1080 × 700 window and a tray icon
// costs while it waits, the toolkit and nothing else.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt program"));
    window.resize(1080, 700);
    window.show();
    QPixmap glyph(22, 22);
    glyph.fill(Qt::darkGray);
    QSystemTrayIcon tray {QIcon(glyph)};
    tray.show();
    return application.exec();
}

// The yardstick of idle-resident.py: what a Qt 6 program with a 1080 × 700 window and a tray icon
// costs while it waits, the toolkit and nothing else. With --poll it also runs a timer every
// 0.5 s that does nothing, the period of Quillo's permission poll, so the cost of the wake-ups
// alone can be told from the cost of what Quillo does in them.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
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
    QTimer poll;
    if (QCoreApplication::arguments().contains(QStringLiteral("--poll"))) {
        QObject::connect(&poll, &QTimer::timeout, &poll, [] { });
        poll.start(500);
    }
    return application.exec();
}

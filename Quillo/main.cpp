#include "App/StatusItem.h"
#include "Platform/Linux/JournalLogSink.h"
#include "Platform/Linux/TerminationSignalWatcher.h"
#include "Support/Log.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quillo"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUILLO_VERSION));
    QApplication::setDesktopFileName(u"quillo"_s);
    // Closing a window never ends a status-area application.
    QApplication::setQuitOnLastWindowClosed(false);

    Quillo::Log::installSink(Quillo::JournalLogSink::create());

    Quillo::TerminationSignalWatcher terminationWatcher;
    QObject::connect(&terminationWatcher, &Quillo::TerminationSignalWatcher::terminationRequested,
        &app, &QApplication::quit);

    Quillo::StatusItem statusItem;
    return app.exec();
}

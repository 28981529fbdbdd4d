#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "App/LaunchEnvironment.h"
#include "App/StatusItem.h"
#include "Composition/AppDelegate.h"
#include "Localization/L10n.h"
#include "Platform/Linux/JournalLogSink.h"
#include "Platform/Linux/JsonPreferenceFile.h"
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

    // A test runner only needs the process to live: nothing is read, built or shown.
    if (Quillo::isTestHost(QProcessEnvironment::systemEnvironment()))
        return app.exec();

    // Before any localized text exists, so the first menus already speak the chosen language.
    auto userDefaults = std::make_unique<Quillo::JsonPreferenceFile>();
    Quillo::L10n::setInterfaceLanguage(
        Quillo::DictationPreferencesStore(*userDefaults).loadInterfaceLanguage());

    // The icon first, so the desktop shows the program running while the object graph is built
    // (keyring, accessibility bus, sound server, TLS); nothing can be clicked before the loop runs.
    Quillo::StatusItem statusItem;
    Quillo::AppDelegate delegate(std::move(userDefaults));
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
        [&delegate] { delegate.model().prepareForTermination(); });
    delegate.model().start();
    return app.exec();
}

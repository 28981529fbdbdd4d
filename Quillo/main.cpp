#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "App/LaunchEnvironment.h"
#include "Audio/RecordingArchive.h"
#include "Composition/AppDelegate.h"
#include "Composition/ApplicationShell.h"
#include "Composition/CommandLine.h"
#include "Localization/L10n.h"
#include "Panels/StatusItem.h"
#include "Platform/Linux/JournalLogSink.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/LocalInstanceChannel.h"
#include "Platform/Linux/TerminationSignalWatcher.h"
#include "Support/FreedMemory.h"
#include "Support/Log.h"
#include "Support/PostedEvents.h"
#include "Views/PageBlocks/ApplicationStyle.h"
#include "Views/PageBlocks/FontDatabasePreload.h"
#include "Views/PageBlocks/ScrollAreaAccessible.h"
#include "Views/WindowScope/ApplicationLocalization.h"

#include <QApplication>
#include <QSessionManager>
#include <QThreadPool>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the object graph, runs the event loop and takes the graph down again; the exit code.
int runInstance(QApplication &app, const Quillo::TerminationSignalWatcher &terminationWatcher)
{
    // One instance per user: a later start (a "quillo://" link the browser opens, or the launcher
    // again) hands its URLs to the running one and ends, with a failure when they were not taken.
    const auto arguments = Quillo::LaunchRequest::fromArguments(QCoreApplication::arguments());
    if (const auto *error = std::get_if<Quillo::LaunchRequest::ArgumentError>(&arguments)) {
        std::fprintf(stderr, "quillo: %s\n", error->message.toLocal8Bit().constData());
        return 2;
    }
    const auto &launchRequest = std::get<Quillo::LaunchRequest>(arguments);
    std::unique_ptr<Quillo::LocalInstanceChannel> instanceChannel;
    if (const auto folder = Quillo::RecordingArchive::userTemporaryFolder()) {
        instanceChannel = std::make_unique<Quillo::LocalInstanceChannel>(*folder, ::geteuid());
        switch (instanceChannel->claim(launchRequest)) {
        case Quillo::LocalInstanceChannel::Claim::forwarded:
            return 0;
        // The running instance stays the only one; the channel has logged why.
        case Quillo::LocalInstanceChannel::Claim::undelivered:
            return 1;
        case Quillo::LocalInstanceChannel::Claim::listening:
        case Quillo::LocalInstanceChannel::Claim::unavailable:
            break;
        }
    }

    // The fonts are read while the object graph is built, off the interface thread.
    const Quillo::FontDatabasePreload fonts;

    // Before any localized text exists, so the first menus already speak the chosen language.
    auto userDefaults = std::make_unique<Quillo::JsonPreferenceFile>();
    Quillo::L10n::setInterfaceLanguage(
        Quillo::DictationPreferencesStore(*userDefaults).loadInterfaceLanguage());
    // Qt's own texts and the direction of the windows Qt makes, in the same language.
    const Quillo::ApplicationLocalization applicationLocalization;

    // The icon first, so the desktop shows the program running while the object graph is built
    // (keyring, sound server, TLS); nothing can be clicked before the loop runs.
    auto statusItem = std::make_unique<Quillo::StatusItem>();
    Quillo::AppDelegate delegate(std::move(userDefaults));
    delegate.applicationDidFinishLaunching(std::move(statusItem));
    // The desktop session ending asks the same questions as quitting from the menu.
    QObject::connect(&app, &QGuiApplication::commitDataRequest,
        [&delegate](QSessionManager &manager) { delegate.shell().commitSessionData(manager); });
    if (instanceChannel) {
        QObject::connect(instanceChannel.get(), &Quillo::LocalInstanceChannel::requestReceived,
            [&delegate](
                const Quillo::LaunchRequest &request) { delegate.handleLaunchRequest(request); });
    }
    // SIGTERM cannot ask: the application terminates while its event loop runs.
    QObject::connect(&terminationWatcher, &Quillo::TerminationSignalWatcher::terminationRequested,
        &delegate.shell(), &Quillo::ApplicationShell::terminate);
    delegate.openURLs(launchRequest.urls);
    return app.exec();
}

// Prints what the command line asked for: no display is needed, and a running instance is not
// reached.
int printRequested(Quillo::CommandLine::Request request, int argc, char **argv)
{
    // The resource folder (Info.json) is found beside the executable.
    const QCoreApplication app(argc, argv);
    const QString text = request == Quillo::CommandLine::Request::usage
        ? Quillo::CommandLine::usage()
        : Quillo::CommandLine::version();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Before a second thread allocates.
    Quillo::shareAllocatorPools();
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (const auto request = Quillo::CommandLine::parse(arguments);
        request != Quillo::CommandLine::Request::run)
        return printRequested(request, argc, argv);

    QApplication app(argc, argv);
    QApplication::setStyle(new Quillo::ApplicationStyle);
    Quillo::installScrollAreaAccessibility();
    QApplication::setApplicationName(u"Quillo"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUILLO_VERSION));
    QApplication::setDesktopFileName(u"quillo"_s);
    // Closing a window never ends a status-area application.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit fills and blurs large areas on the global pool's threads: they end a second
    // after the last such paint, not Qt's half minute, so a waiting program keeps none.
    QThreadPool::globalInstance()->setExpiryTimeout(1000);

    Quillo::Log::installSink(Quillo::JournalLogSink::create());

    Quillo::TerminationSignalWatcher terminationWatcher;
    // A test runner only needs the process to live: nothing is read, built or shown.
    int exitCode = 0;
    if (Quillo::isTestHost(QProcessEnvironment::systemEnvironment())) {
        QObject::connect(&terminationWatcher,
            &Quillo::TerminationSignalWatcher::terminationRequested, &app, &QApplication::quit);
        exitCode = app.exec();
    } else {
        exitCode = runInstance(app, terminationWatcher);
    }
    // Tasks cancelled as the object graph went resume on the next event-loop turn and end there;
    // that turn comes now, while the application still exists. A task still posting after the
    // limit is left to the end of the process.
    Quillo::deliverPostedEvents(std::chrono::seconds(5));
    return exitCode;
}

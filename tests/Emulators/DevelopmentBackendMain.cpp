#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendStore.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Platform/Linux/TerminationSignalWatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Quillo;
using namespace Qt::StringLiterals;

// Serves the development backend with every product route, and the speech-service emulator that
// accepts the speech keys the backend hands out, until SIGTERM or SIGINT. Prints where they
// listen, where the sign-in page is and which CA to trust, one "name=value" line each (run the
// program with QUILLO_BACKEND_URL, QUILLO_SPEECH_WEBSOCKET_URL, QUILLO_AUTH_WEB_ORIGIN and
// QUILLO_EXTRA_CA_CERTS set to them), and then the account-deletion codes the real backend would
// have e-mailed. The speech service hears the words of QUILLO_DEV_SPEECH_TEXT in every recording,
// or a fixed sentence when it is unset or blank. Accounts, sessions, histories and vocabularies
// are kept in the folder of --data-dir (by default quillo-dev-backend in $XDG_DATA_HOME);
// --fresh forgets them first. QUILLO_DEV_DROPPED_REFRESHES=<n> drops the connections of the first
// n session refreshes without an answer.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption dataFolder(u"data-dir"_s,
        u"Where accounts, sessions, histories and vocabularies are kept."_s, u"folder"_s,
        DevelopmentBackendStore::defaultFolder());
    const QCommandLineOption fresh(u"fresh"_s, u"Start with nothing stored."_s);
    options.addOption(dataFolder);
    options.addOption(fresh);
    options.process(application);

    TerminationSignalWatcher termination;
    QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
        &QCoreApplication::quit);

    DevelopmentBackend backend;
    DevelopmentBackendStore store(backend, options.value(dataFolder));
    std::optional<QString> failure = options.isSet(fresh) ? store.clear() : std::nullopt;
    if (!failure)
        failure = store.open();
    if (failure) {
        std::fprintf(stderr, "quillo-dev-backend: %s\n", qPrintable(*failure));
        return 1;
    }
    DevelopmentAccounts *accounts = DevelopmentAccounts::of(backend);
    if (accounts) {
        accounts->refreshesToDrop = qEnvironmentVariableIntValue("QUILLO_DEV_DROPPED_REFRESHES");
        QObject::connect(accounts, &DevelopmentAccounts::deletionCodeMailed, &application,
            [](const QString &email, const QString &code) {
                std::printf("deletion_code=%s for=%s\n", qPrintable(code), qPrintable(email));
                std::fflush(stdout);
            });
    }
    SpeechServiceEmulator speechService;
    const QString spokenText = qEnvironmentVariable("QUILLO_DEV_SPEECH_TEXT").simplified();
    speechService.script.spokenWords
        = (spokenText.isEmpty() ? u"Hello from the speech service emulator."_s : spokenText)
              .split(u' ');
    if (DevelopmentSpeechKeys *keys = DevelopmentSpeechKeys::of(backend)) {
        QObject::connect(keys, &DevelopmentSpeechKeys::keyIssued, &speechService,
            &SpeechServiceEmulator::acceptKey);
    }

    // The sign-in page is served by the backend itself.
    const QUrl authWebOrigin = accounts ? accounts->authWebOrigin() : QUrl(backend.baseURL());
    std::printf("backend_url=%s\nspeech_websocket_url=%s\nauth_web_origin=%s\nca_certificate=%s\n",
        qPrintable(backend.baseURL()), qPrintable(speechService.url().toString()),
        qPrintable(authWebOrigin.toString()), qPrintable(backend.caCertificatePath()));
    std::fflush(stdout);
    return application.exec();
}

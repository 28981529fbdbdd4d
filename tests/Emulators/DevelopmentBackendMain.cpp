#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Platform/Linux/TerminationSignalWatcher.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Quillo;
using namespace Qt::StringLiterals;

// Serves the development backend with every product route, and the speech-service emulator that
// accepts the speech keys the backend hands out, until SIGTERM or SIGINT. Prints where they
// listen and which CA to trust, one "name=value" line each (run the program with
// QUILLO_BACKEND_URL and QUILLO_SPEECH_WEBSOCKET_URL set to them), and then the account-deletion
// codes the real backend would have e-mailed.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    TerminationSignalWatcher termination;
    QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
        &QCoreApplication::quit);

    DevelopmentBackend backend;
    if (DevelopmentAccounts *accounts = DevelopmentAccounts::of(backend)) {
        QObject::connect(accounts, &DevelopmentAccounts::deletionCodeMailed, &application,
            [](const QString &email, const QString &code) {
                std::printf("deletion_code=%s for=%s\n", qPrintable(code), qPrintable(email));
                std::fflush(stdout);
            });
    }
    SpeechServiceEmulator speechService;
    speechService.script.spokenWords
        = QStringList {u"Hello"_s, u"from"_s, u"the"_s, u"speech"_s, u"service"_s, u"emulator."_s};
    if (DevelopmentSpeechKeys *keys = DevelopmentSpeechKeys::of(backend)) {
        QObject::connect(keys, &DevelopmentSpeechKeys::keyIssued, &speechService,
            &SpeechServiceEmulator::acceptKey);
    }

    std::printf("backend_url=%s\nspeech_websocket_url=%s\nca_certificate=%s\n",
        qPrintable(backend.baseURL()), qPrintable(speechService.url().toString()),
        qPrintable(backend.caCertificatePath()));
    std::fflush(stdout);
    return application.exec();
}

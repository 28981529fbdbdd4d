#include "Platform/Linux/TerminationSignalWatcher.h"
#include "Support/DevelopmentAccounts.h"
#include "Support/DevelopmentBackend.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Quillo;

// Serves the development backend with every product route until SIGTERM or SIGINT. Prints where
// it listens and which CA to trust, one "name=value" line each, and then the account-deletion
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
    std::printf("backend_url=%s\nca_certificate=%s\n", qPrintable(backend.baseURL()),
        qPrintable(backend.caCertificatePath()));
    std::fflush(stdout);
    return application.exec();
}

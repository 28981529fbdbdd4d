// The development backend of a signed-in user, for the idle benchmark (benchmarks/idle-resident.py
// with --signed-in): an account with 200 history records and 50 vocabulary terms on the server,
// and its session token stored in the keyring under a keychain service of this run's own. Prints
// the variables to start `quillo` with, one "NAME=value" line each, then "ready", and serves until
// SIGTERM or SIGINT, when it deletes the token from the keyring. Run it inside the headless
// desktop, which has the keyring:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-signed-in-backend
//
// Every launch renews the session and stores the renewed token under the same service, so the
// next launch finds the account signed in too.

#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Emulators/DevelopmentVocabularies.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Linux/TerminationSignalWatcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <cstdio>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

constexpr int historyRecords = 200;
constexpr int vocabularyTerms = 50;

void seed(DevelopmentBackend &backend, const QString &userID)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int index = 0; index < historyRecords; ++index) {
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = now.addSecs(-3600 * index);
        record.text = u"Dictation number %1: the quarterly figures are ready for review, and the "
                      "team meets on Thursday to go through them together."_s.arg(index);
        record.operation = u"original"_s;
        DevelopmentHistory::of(backend)->store(userID, record, {});
    }
    PersonalVocabularySnapshot &vocabulary
        = DevelopmentVocabularies::of(backend)->vocabulary(userID);
    vocabulary.revision = 1;
    for (int index = 0; index < vocabularyTerms; ++index) {
        // Server record ids: 15 lower-case letters and digits.
        vocabulary.items.append({
            .id = u"term%1"_s.arg(index, 11, 10, QChar(u'0')),
            .clientTermID = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .term = u"Term %1"_s.arg(index),
            .createdAt = now,
            .updatedAt = now,
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    TerminationSignalWatcher termination;
    QObject::connect(&termination, &TerminationSignalWatcher::terminationRequested, &application,
        &QCoreApplication::quit);

    DevelopmentBackend backend;
    SpeechServiceEmulator speechService;
    const QString token
        = DevelopmentAccounts::of(backend)->signIn(u"idle@example.com"_s, u"Idle Benchmark"_s);
    seed(backend, DevelopmentAccounts::of(backend)->userForToken(token)->id);

    const QHash<QString, QString> variables {
        {u"QUILLO_BACKEND_URL"_s, backend.baseURL()},
        {u"QUILLO_AUTH_WEB_ORIGIN"_s, backend.baseURL()},
        {u"QUILLO_SPEECH_WEBSOCKET_URL"_s, speechService.url().toString()},
        {u"QUILLO_EXTRA_CA_CERTS"_s, backend.caCertificatePath()},
        {u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s,
            u"app.quillo.mac.auth.idle-"_s + QUuid::createUuid().toString(QUuid::Id128)},
    };
    SecretServiceStore secrets;
    KeychainStore keychain(
        secrets, QuilloBackendRuntimeConfiguration::resolve(variables, nlohmann::json::object()));
    if (keychain.saveAuthToken(token)) {
        std::fprintf(stderr, "signed-in-backend: the keyring refused the session token\n");
        return 1;
    }
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        std::printf("%s=%s\n", qPrintable(variable.key()), qPrintable(variable.value()));
    std::printf("ready\n");
    std::fflush(stdout);
    const int status = application.exec();
    (void)keychain.deleteAuthToken();
    return status;
}

/*
 * Saves the state of accounts, histories and vocabularies as one JSON text and restores it at the
 * next start. `written` holds the text last read or saved, and save() does nothing while the
 * current state equals it. Call open() before the backend takes requests: until then `written` is
 * empty, and a save would replace the stored file. For an empty start, clear() comes before
 * open().
 */
#include "Emulators/DevelopmentBackendStore.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Emulators/DevelopmentVocabularies.h"
#include "Support/AtomicFile.h"
#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

DevelopmentBackendStore::DevelopmentBackendStore(DevelopmentBackend &backend, QString folder)
    : backend(backend), folder(std::move(folder))
{
    // Queued: the request is answered, and the state changed, by the time the store writes.
    connect(
        &backend, &DevelopmentBackend::requestReceived, this,
        [this] {
            // A failure is only printed, and the backend goes on answering.
            if (const auto failure = save())
                std::fprintf(stderr, "quillo-dev-backend: %s\n", qPrintable(*failure));
        },
        Qt::QueuedConnection);
}

DevelopmentBackendStore::~DevelopmentBackendStore()
{
    // A queued save may still be waiting when the store goes, so the last change is written here.
    // The backend must still be alive.
    if (const auto failure = save())
        std::fprintf(stderr, "quillo-dev-backend: %s\n", qPrintable(*failure));
}

QString DevelopmentBackendStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/quillo-dev-backend"_s;
}

std::optional<QString> DevelopmentBackendStore::open()
{
    // mkpath() also succeeds for an existing folder, whose permissions are then set again.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerFolder))
        return u"cannot make the folder %1"_s.arg(folder);
    QFile file(statePath());
    if (!file.exists()) {
        // The untouched backend is the baseline, so no file appears until something changes.
        written = currentState();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        return u"cannot read %1"_s.arg(file.fileName());
    const QByteArray bytes = file.readAll();
    const auto state = Json::parseObject(bytes);
    if (!state)
        return u"%1 is not a JSON object"_s.arg(file.fileName());
    // A section that is missing or not an object is skipped, and the others are still restored.
    if (const nlohmann::json *accounts = Json::requiredObject(*state, "accounts"))
        DevelopmentAccounts::of(backend)->restore(*accounts);
    if (const nlohmann::json *history = Json::requiredObject(*state, "history"))
        DevelopmentHistory::of(backend)->restore(*history);
    if (const nlohmann::json *vocabularies = Json::requiredObject(*state, "vocabularies"))
        DevelopmentVocabularies::of(backend)->restore(*vocabularies);
    // The file's own bytes, not the restored state: if the two differ, the next save rewrites the
    // file.
    written = bytes;
    return std::nullopt;
}

std::optional<QString> DevelopmentBackendStore::clear()
{
    QFile file(statePath());
    // No file counts as success. Neither the running backend nor `written` changes.
    if (file.exists() && !file.remove())
        return u"cannot remove %1"_s.arg(file.fileName());
    return std::nullopt;
}

std::optional<QString> DevelopmentBackendStore::save()
{
    const QByteArray state = currentState();
    // Comparing bytes works because nlohmann::json keeps object keys sorted, so equal objects give
    // equal text.
    if (state == written)
        return std::nullopt;
    if (!AtomicFile::replace(statePath(), state, ownerOnly))
        return u"cannot write %1"_s.arg(statePath());
    // Set only after a successful write, so a failed one is tried again at the next save.
    written = state;
    return std::nullopt;
}

QByteArray DevelopmentBackendStore::currentState() const
{
    const nlohmann::json state = {{"accounts", DevelopmentAccounts::of(backend)->state()},
        {"history", DevelopmentHistory::of(backend)->state()},
        {"vocabularies", DevelopmentVocabularies::of(backend)->state()}};
    return QByteArray::fromStdString(state.dump());
}

QString DevelopmentBackendStore::statePath() const
{
    return folder + u"/state.json"_s;
}

} // namespace Quillo

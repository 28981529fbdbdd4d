#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace Quillo {

class DevelopmentBackend;

// Keeps what the development backend's users made (accounts and their sessions, histories with
// their audio, vocabularies) in a folder of its own, so that a returning user stays signed in:
// one file, "state.json", readable by its owner only, in a folder only its owner may enter.
// Written after every request that changed it and when the store goes away.
class DevelopmentBackendStore : public QObject
{
    Q_OBJECT

public:
    // `backend` has its product routes installed and outlives the store.
    DevelopmentBackendStore(DevelopmentBackend &backend, QString folder);
    ~DevelopmentBackendStore() override;

    // "quillo-dev-backend" in the user's data folder ($XDG_DATA_HOME).
    static QString defaultFolder();

    // Makes the folder when it is missing and restores what it holds into the backend; the
    // reason when the folder cannot be made or its file cannot be read.
    std::optional<QString> open();
    // Forgets everything stored: the backend starts empty.
    std::optional<QString> clear();
    // Writes the backend's state when it changed since the last write; the reason when it fails.
    std::optional<QString> save();

private:
    QByteArray currentState() const;
    QString statePath() const;

    DevelopmentBackend &backend;
    const QString folder;
    QByteArray written;
};

} // namespace Quillo

#pragma once

#include "Emulators/DevelopmentBackend.h"
#include "Emulators/SpeechServiceEmulator.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace Quillo {

// The environment the real program is started with to talk to `backend` and `speechService`,
// with a home folder and a keyring service of the caller's own, apart from any other run's.
inline QHash<QString, QString> localProgramEnvironment(const DevelopmentBackend &backend,
    const SpeechServiceEmulator &speechService, const QString &keychainService,
    const QTemporaryDir &home)
{
    return {
        {QStringLiteral("QUILLO_BACKEND_URL"), backend.baseURL()},
        {QStringLiteral("QUILLO_SPEECH_WEBSOCKET_URL"), speechService.url().toString()},
        {QStringLiteral("QUILLO_EXTRA_CA_CERTS"), backend.caCertificatePath()},
        {QStringLiteral("QUILLO_AUTH_KEYCHAIN_SERVICE"), keychainService},
        {QStringLiteral("HOME"), home.path()},
        {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config"))},
        {QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share"))},
        {QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache"))},
    };
}

} // namespace Quillo

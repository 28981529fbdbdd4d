#pragma once

#include "Emulators/DevelopmentBackend.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace Quillo {

// Points the program at a development backend through its environment, as scripts/run does, for
// as long as it lives: the backend for the routes and the sign-in website, the backend's
// certificate authority, and a keyring service of the test's own for the session token.
class DevelopmentBackendEnvironment
{
public:
    DevelopmentBackendEnvironment(
        const DevelopmentBackend &backend, const QByteArray &keychainService)
    {
        qputenv("QUILLO_BACKEND_URL", backend.baseURL().toUtf8());
        qputenv("QUILLO_AUTH_WEB_ORIGIN", backend.baseURL().toUtf8());
        qputenv("QUILLO_AUTH_KEYCHAIN_SERVICE", keychainService);
        qputenv("QUILLO_EXTRA_CA_CERTS", QFile::encodeName(backend.caCertificatePath()));
    }
    ~DevelopmentBackendEnvironment()
    {
        for (const char *name : {"QUILLO_BACKEND_URL", "QUILLO_AUTH_WEB_ORIGIN",
                 "QUILLO_AUTH_KEYCHAIN_SERVICE", "QUILLO_EXTRA_CA_CERTS"})
            qunsetenv(name);
    }
    Q_DISABLE_COPY_MOVE(DevelopmentBackendEnvironment)
};

} // namespace Quillo

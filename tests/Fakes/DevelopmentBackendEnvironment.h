#pragma once

#include "Emulators/DevelopmentBackend.h"
#include "Fakes/ScopedEnvironment.h"

#include <QByteArray>
#include <QFile>

namespace Quillo {

// Points the program at a development backend through its environment, as scripts/run does, for
// as long as it lives: the backend for the routes and the sign-in website, the backend's
// certificate authority, and a keyring service of the test's own for the session token.
class DevelopmentBackendEnvironment
{
public:
    DevelopmentBackendEnvironment(
        const DevelopmentBackend &backend, const QByteArray &keychainService)
        : backendURL("QUILLO_BACKEND_URL", backend.baseURL().toUtf8())
        , authWebOrigin("QUILLO_AUTH_WEB_ORIGIN", backend.baseURL().toUtf8())
        , keychain("QUILLO_AUTH_KEYCHAIN_SERVICE", keychainService)
        , certificateAuthority(
              "QUILLO_EXTRA_CA_CERTS", QFile::encodeName(backend.caCertificatePath()))
    { }

private:
    const ScopedEnvironment backendURL;
    const ScopedEnvironment authWebOrigin;
    const ScopedEnvironment keychain;
    const ScopedEnvironment certificateAuthority;
};

} // namespace Quillo

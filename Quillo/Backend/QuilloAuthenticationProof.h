#pragma once

#include "Backend/QuilloAccountError.h"
#include "Support/Result.h"

#include <QString>

namespace Quillo {

// The secrets of one browser sign-in, after RFC 7636 with the S256 method: `state` goes out
// with the transaction and must come back in the callback; `codeVerifier` is revealed only
// in the code exchange; `codeChallenge` commits to it in the transaction request. Each is 43
// characters of URL-safe Base64.
struct QuilloAuthenticationProof
{
    QString state;
    QString codeVerifier;
    QString codeChallenge;

    bool operator==(const QuilloAuthenticationProof &) const = default;
};

// A fresh state and verifier from the system's secure random generator, and the verifier's
// challenge. Fails with `invalidResponse` when the generator fails.
Result<QuilloAuthenticationProof, QuilloAccountError> makeAuthenticationProof();

// URL-safe Base64 without padding of `byteCount` secure random bytes.
Result<QString, QuilloAccountError> randomBase64URLToken(int byteCount);

// URL-safe Base64 without padding of the SHA-256 digest of the verifier's UTF-8 bytes.
QString authenticationCodeChallenge(const QString &codeVerifier);

} // namespace Quillo

/*
 * Makes the secrets of one browser sign-in from the kernel's random bytes: state and verifier are
 * drawn independently, and the challenge is hashed from the verifier.
 */
#include "Backend/QuilloAuthenticationProof.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sys/random.h>

#include <cerrno>

namespace Quillo {
namespace {

QString base64URL(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

Result<QString, QuilloAccountError> randomBase64URLToken(int byteCount)
{
    QByteArray bytes(byteCount, '\0');
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        // getrandom may give fewer bytes than asked for, so the loop continues at the first
        // unfilled byte: after 20 of 32 it asks for 12 more. A call interrupted by a signal is
        // simply repeated.
        const ssize_t count = getrandom(bytes.data() + filled, size_t(bytes.size() - filled), 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return QuilloAccountError::invalidResponse;
        }
        filled += count;
    }
    return base64URL(bytes);
}

QString authenticationCodeChallenge(const QString &codeVerifier)
{
    return base64URL(QCryptographicHash::hash(codeVerifier.toUtf8(), QCryptographicHash::Sha256));
}

Result<QuilloAuthenticationProof, QuilloAccountError> makeAuthenticationProof()
{
    // 32 bytes are 256 bits, which at 6 bits a character take 43 characters without padding.
    constexpr int secretBytes = 32;
    auto state = randomBase64URLToken(secretBytes);
    if (!state)
        return state.error();
    auto verifier = randomBase64URLToken(secretBytes);
    if (!verifier)
        return verifier.error();
    const QString challenge = authenticationCodeChallenge(verifier.value());
    return QuilloAuthenticationProof {
        std::move(state).value(), std::move(verifier).value(), challenge};
}

} // namespace Quillo

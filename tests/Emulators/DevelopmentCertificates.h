#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace Quillo {

// A CA and a server certificate for 127.0.0.1 and localhost signed by it, made once per process
// with the openssl command in a temporary folder that lasts as long as the process. The local
// backend and speech-service emulators serve with it; clients trust the CA through their SSL
// configuration, never by ignoring errors.
class DevelopmentCertificates
{
public:
    static const DevelopmentCertificates &shared();

    // The CA's certificate as a PEM file.
    QString caCertificatePath() const { return caPath; }
    QSslCertificate caCertificate() const { return ca; }
    // For a QSslServer or a secure QWebSocketServer.
    QSslConfiguration serverConfiguration() const;
    // The default configuration with the CA trusted as well.
    QSslConfiguration clientConfiguration() const;

private:
    DevelopmentCertificates() = default;

    QString caPath;
    QSslCertificate ca;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

} // namespace Quillo

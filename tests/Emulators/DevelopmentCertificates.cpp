/*
 * Makes a throwaway CA and a server certificate signed by it by running the openssl command, then
 * hands them out as Qt SSL configurations. All the work happens on the first call of shared();
 * later calls return the same object. The steps depend on files left by earlier ones: the CA, the
 * server's key and request, the extension file, then the signing. Any failure ends the process
 * through qFatal, so callers never see a half-made set.
 */
#include "Emulators/DevelopmentCertificates.h"

#include "Fakes/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Valid long enough for a development backend left running, short enough not to matter if the
// folder were ever kept.
const QString validityDays = u"30"_s;

// Runs openssl with a fixed argument list. Its output is discarded unread: some of it would
// describe the private keys.
void runOpenssl(const QString &directory, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(u"openssl"_s, arguments);
    // waitForFinished also returns false when openssl could not be started, so a missing program
    // ends here just like a timeout. The message names only the subcommand, such as "req".
    if (!process.waitForFinished(hangLimitMsecs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        qFatal("DevelopmentCertificates: openssl %s failed", qPrintable(arguments.value(0)));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // dirName gives the last part of the path, so the message shows "server.key" without the
    // folder.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("DevelopmentCertificates: cannot read %s", qPrintable(QDir(path).dirName()));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // A short write counts as a failure, as openssl would otherwise read a cut-off file.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("DevelopmentCertificates: cannot write %s", qPrintable(QDir(path).dirName()));
}

} // namespace

const DevelopmentCertificates &DevelopmentCertificates::shared()
{
    // A local static is initialised once, even if several threads arrive together.
    static const DevelopmentCertificates certificates = [] {
        // Lives until the process ends, with the keys in it (the folder is private to the user).
        static QTemporaryDir folder;
        if (!folder.isValid())
            qFatal("DevelopmentCertificates: no temporary folder");
        const QString directory = folder.path();
        // With -nodes the keys are written without a passphrase, so openssl does not stop to ask
        // for one and QSslKey can read the file without it.
        const QStringList ellipticKey {
            u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};

        runOpenssl(directory,
            QStringList {u"req"_s, u"-x509"_s} + ellipticKey
                + QStringList {u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.crt"_s, u"-days"_s,
                    validityDays, u"-subj"_s, u"/CN=Quillo Development CA"_s, u"-addext"_s,
                    u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                    u"keyUsage=critical,keyCertSign,cRLSign"_s});
        // Without -x509 this makes only a key and a signing request; the CA signs it further down.
        runOpenssl(directory,
            QStringList {u"req"_s, u"-new"_s} + ellipticKey
                + QStringList {u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s,
                    u"-subj"_s, u"/CN=localhost"_s});
        // Clients match the address they connect to against subjectAltName, so both the IP address
        // and the name are listed. The extensions are given at signing through this file, since
        // the request carries none.
        writeFile(directory + u"/server.ext"_s,
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n");
        runOpenssl(directory,
            {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.crt"_s, u"-CAkey"_s,
                u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.crt"_s, u"-days"_s,
                validityDays, u"-extfile"_s, u"server.ext"_s});
        // Nothing may sign another certificate once ours exist.
        QFile::remove(directory + u"/ca.key"_s);

        DevelopmentCertificates result;
        result.caPath = directory + u"/ca.crt"_s;
        result.ca = QSslCertificate(readFile(result.caPath), QSsl::Pem);
        result.serverCertificate
            = QSslCertificate(readFile(directory + u"/server.crt"_s), QSsl::Pem);
        // The algorithm must match the key made above; read as another kind, the key would be null
        // and stop the process below.
        result.serverKey = QSslKey(readFile(directory + u"/server.key"_s), QSsl::Ec, QSsl::Pem);
        if (result.ca.isNull() || result.serverCertificate.isNull() || result.serverKey.isNull())
            qFatal("DevelopmentCertificates: openssl made unreadable certificates");
        // The key is held in memory from now on.
        QFile::remove(directory + u"/server.key"_s);
        QFile::remove(directory + u"/server.csr"_s);
        return result;
    }();
    return certificates;
}

QSslConfiguration DevelopmentCertificates::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(serverCertificate);
    configuration.setPrivateKey(serverKey);
    // Clients have no certificate of their own, so the server does not ask for one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QSslConfiguration DevelopmentCertificates::clientConfiguration() const
{
    // This is a copy, so the added CA is trusted only where the returned configuration is used.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(ca);
    return configuration;
}

} // namespace Quillo

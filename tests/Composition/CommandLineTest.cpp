/*
 * Checks how the arguments are sorted into a normal run, the usage text or the version, and that
 * the usage text mentions the options and variables a user can set. Both tests work on plain
 * strings and start no application.
 */
#include "Composition/CommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

TEST(CommandLineTest, OnlyHelpAndVersionAreAnsweredWithoutARun)
{
    using Request = CommandLine::Request;
    // Help wins over version even when it comes second, and an unknown option does not keep a
    // later "--version" from being found.
    const struct
    {
        QStringList arguments;
        Request request;
    } cases[] = {
        {{}, Request::run},
        {{u"--"_s, u"quillo://auth/callback?code=c&state=s"_s}, Request::run},
        {{u"--help"_s}, Request::usage},
        {{u"-h"_s}, Request::usage},
        {{u"--version"_s}, Request::version},
        {{u"-v"_s}, Request::version},
        {{u"--version"_s, u"--help"_s}, Request::usage},
        // Qt's own options and a session manager's restart are the run's, not ours.
        {{u"-reverse"_s}, Request::run},
        {{u"-session"_s, u"10a0b1c2"_s}, Request::run},
        {{u"--unknown"_s, u"--version"_s}, Request::version},
        // After "--" everything is a URL.
        {{u"--"_s, u"--help"_s}, Request::run},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').toStdString());
        // The program name goes in front, as in a real argument list, so the empty row still
        // passes one element.
        EXPECT_EQ(CommandLine::parse(QStringList {u"quillo"_s} + each.arguments), each.request);
    }
}

TEST(CommandLineTest, TheUsageNamesTheURLArgumentAndEveryEnvironmentVariable)
{
    const QString usage = CommandLine::usage();
    EXPECT_TRUE(usage.contains(u"[-- URL...]"_s)) << usage.toStdString();
    for (const QString &name : {u"--help"_s, u"--version"_s, u"QUILLO_BACKEND_URL"_s,
             u"QUILLO_BACKEND_ENVIRONMENT"_s, u"QUILLO_AUTH_WEB_ORIGIN"_s,
             u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"QUILLO_SPEECH_WEBSOCKET_URL"_s,
             u"QUILLO_EXTRA_CA_CERTS"_s, u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s})
        EXPECT_TRUE(usage.contains(name)) << name.toStdString();
}

} // namespace

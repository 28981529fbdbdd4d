/*
 * Sorts the program's arguments into a run, a usage or a version request, and builds the text for
 * the last two. Parsing and the usage text each construct the same Options, so an option added
 * there is both recognised and described. Nothing here prints or ends the program; the texts are
 * returned.
 */
#include "Composition/CommandLine.h"

#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

struct Options
{
    QCommandLineParser parser;
    QCommandLineOption help {{u"h"_s, u"help"_s}, u"Prints this help and ends."_s};
    QCommandLineOption version {{u"v"_s, u"version"_s}, u"Prints the version and ends."_s};

    Options()
    {
        parser.addOption(help);
        parser.addOption(version);
        // "-reverse" is Qt's option, not "-r -e -v".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            u"Dictation into the focused field of any application, by a global shortcut."_s);
        // This only feeds the help text: the parser checks neither the number nor the form of the
        // URLs.
        parser.addPositionalArgument(u"URL"_s,
            u"quillo: links to open, such as the sign-in's return from the browser. While "
            "Quillo runs, a start hands them to the running instance, or without any brings "
            "its window forward. A single quillo: link may also be given alone."_s,
            u"[-- URL...]"_s);
    }
};

} // namespace

// The first argument must be the program's name, which the parser skips. Help is tested before
// version, so "quillo -v -h" gives usage; "quillo -- -v" gives run, because what follows "--" is
// positional.
CommandLine::Request CommandLine::parse(const QStringList &arguments)
{
    Options options;
    // Unknown options belong to the run; the two of ours are still recognised.
    options.parser.parse(arguments);
    if (options.parser.isSet(options.help))
        return Request::usage;
    if (options.parser.isSet(options.version))
        return Request::version;
    return Request::run;
}

QString CommandLine::usage()
{
    Options options;
    // The variables are listed by hand, so one added or renamed elsewhere must be changed here
    // too.
    return options.parser.helpText() + uR"(
Environment:
  QUILLO_BACKEND_URL             The backend's base URL.
  QUILLO_BACKEND_ENVIRONMENT     The backend environment's name.
  QUILLO_AUTH_WEB_ORIGIN         The origin of the sign-in web page.
  QUILLO_AUTH_KEYCHAIN_SERVICE   The keyring service that keeps the session.
  QUILLO_SPEECH_WEBSOCKET_URL    The speech service (a wss:// URL ending in
                                 /transcribe-websocket).
  QUILLO_EXTRA_CA_CERTS          A PEM file of certificate authorities that every
                                 connection trusts besides the system's.
  QUILLO_DISABLE_GLOBAL_HOTKEYS  "1" turns the global shortcuts off.
)"_s;
}

QString CommandLine::version()
{
    return u"Quillo "_s + appVersionString(InformationDictionary::load()) + u'\n';
}

} // namespace Quillo

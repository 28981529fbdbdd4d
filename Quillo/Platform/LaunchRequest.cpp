/*
 * Turns a command line into a list of links and carries that list between instances as a JSON
 * object holding one "urls" array. The command line and the received bytes go through the same URL
 * test, and one entry that fails it refuses the whole request.
 */
#include "Platform/LaunchRequest.h"

#include "Support/Json.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Read as a browser or xdg-open hands a link over: a space or another character a strict reading
// refuses is taken as given.
bool isURL(const QString &text)
{
    const QUrl url(text);
    // Text such as "notes.txt" is a valid relative URL to QUrl, so the scheme check is what
    // refuses it.
    return url.isValid() && !url.scheme().isEmpty();
}

bool isQuilloLink(const QString &text)
{
    // QUrl lower-cases the scheme, so "QUILLO:x" matches too.
    return isURL(text) && QUrl(text).scheme() == u"quillo"_s;
}

} // namespace

std::variant<LaunchRequest, LaunchRequest::ArgumentError> LaunchRequest::fromArguments(
    const QStringList &arguments)
{
    const QStringList given = arguments.mid(1);
    const qsizetype separator = given.indexOf(u"--"_s);
    const QStringList before = separator < 0 ? given : given.first(separator);
    // Only the first "--" separates; a second one lands in this list and is refused for having no
    // scheme.
    const QStringList after = separator < 0 ? QStringList() : given.sliced(separator + 1);
    LaunchRequest request;
    // "quillo quillo:x" is taken here, while "quillo quillo:x --" has a separator and falls
    // through to the error.
    if (before.size() == 1 && separator < 0 && isQuilloLink(before.front()))
        return LaunchRequest {before};
    if (!before.isEmpty()) {
        return ArgumentError {u"unexpected argument \"%1\": links to open follow \"--\" (quillo "
                              u"-- URL...), or a single quillo: link is given alone"_s
                                  .arg(before.front())};
    }
    for (const QString &argument : after) {
        if (!isURL(argument))
            return ArgumentError {u"\"%1\" is not a URL"_s.arg(argument)};
        request.urls.append(argument);
    }
    return request;
}

QByteArray LaunchRequest::encoded() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &url : urls)
        list.push_back(url.toStdString());
    return Json::serialize({{"urls", list}});
}

std::optional<LaunchRequest> LaunchRequest::decoded(const QByteArray &bytes)
{
    const auto document = Json::parseObject(bytes);
    // An object with a key besides "urls" is refused, not read in part.
    if (!document || document->size() != 1)
        return std::nullopt;
    const nlohmann::json *list = Json::requiredArray(*document, "urls");
    if (!list)
        return std::nullopt;
    LaunchRequest request;
    for (const nlohmann::json &item : *list) {
        const auto text = Json::asString(item);
        if (!text || !isURL(*text))
            return std::nullopt;
        request.urls.append(*text);
    }
    return request;
}

} // namespace Quillo

#include "Platform/LaunchRequest.h"

#include "Support/Json.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

bool isURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

} // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList &arguments)
{
    LaunchRequest request;
    const qsizetype separator = arguments.indexOf(u"--"_s);
    if (separator < 0)
        return request;
    for (const QString &argument : arguments.sliced(separator + 1)) {
        if (isURL(argument))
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

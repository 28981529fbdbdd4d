#include "Platform/LaunchRequest.h"

#include "Support/Json.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

std::optional<QUrl> parsedURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList &arguments)
{
    LaunchRequest request;
    const qsizetype separator = arguments.indexOf(u"--"_s);
    if (separator < 0)
        return request;
    for (const QString &argument : arguments.sliced(separator + 1)) {
        if (const auto url = parsedURL(argument))
            request.urls.append(*url);
    }
    return request;
}

QByteArray LaunchRequest::encoded() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QUrl &url : urls)
        list.push_back(url.toString(QUrl::FullyEncoded).toStdString());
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
        const auto url = text ? parsedURL(*text) : std::nullopt;
        if (!url)
            return std::nullopt;
        request.urls.append(*url);
    }
    return request;
}

} // namespace Quillo

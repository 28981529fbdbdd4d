/*
 * Picks the state and code out of the text of an opened URL, keeping nothing between calls. Each
 * reader parses the text anew and checks its form before the query, so a URL of another form gives
 * nothing, whatever its query holds.
 */
#include "Backend/AuthenticationCallbackURL.h"

#include "Support/URLComponents.h"
#include "Support/Unicode.h"

#include <QStringList>

namespace Quillo {

namespace {

std::optional<URLComponents> callbackComponents(QStringView url)
{
    auto components = URLComponents::parse(url);
    if (!components || components->scheme != u"quillo" || components->host != u"auth"
        || components->path != u"/callback" || components->fragment)
        return std::nullopt;
    return components;
}

// Keeps duplicates, so that callers can refuse a repeated item: "state=a&state=a" gives two
// values.
QStringList valuesNamed(const URLComponents &components, QStringView name)
{
    QStringList values;
    for (const URLQueryItem &item : components.queryItems.value_or(QList<URLQueryItem>())) {
        if (item.name == name && item.value)
            values.append(*item.value);
    }
    return values;
}

} // namespace

bool isAuthenticationCallbackURL(QStringView url)
{
    return callbackComponents(url).has_value();
}

std::optional<QString> authenticationCallbackState(QStringView url)
{
    const auto components = callbackComponents(url);
    if (!components)
        return std::nullopt;
    const QStringList states = valuesNamed(*components, u"state");
    if (states.size() != 1)
        return std::nullopt;
    return states.front();
}

std::optional<QString> authenticationCallbackCode(QStringView url, const QString &expectedState)
{
    const auto components = callbackComponents(url);
    if (!components)
        return std::nullopt;
    const QStringList codes = valuesNamed(*components, u"code");
    const QStringList states = valuesNamed(*components, u"state");
    // Comparing whole lists tests count and value together: a missing state fails even against an
    // empty `expectedState`.
    if (codes.size() != 1 || states != QStringList {expectedState})
        return std::nullopt;
    const int length = Unicode::graphemeCount(codes.front());
    // Both bounds pass: 43 and 128 characters are accepted, 42 and 129 refused.
    if (length < 43 || length > 128)
        return std::nullopt;
    return codes.front();
}

} // namespace Quillo

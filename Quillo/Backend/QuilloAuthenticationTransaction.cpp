#include "Backend/QuilloAuthenticationTransaction.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace Quillo {

std::optional<QUrl> browserURL(
    const QuilloAuthenticationTransaction &transaction, QuilloAuthenticationMethod method)
{
    QUrl url = transaction.authorizeURL;
    if (!url.isValid())
        return std::nullopt;
    if (QUrlQuery(url).hasQueryItem(u"method"_s))
        return std::nullopt;
    // The existing items are kept byte for byte; the method's raw value needs no encoding.
    const QString query = url.query(QUrl::FullyEncoded);
    const QString item = u"method="_s + rawValue(method);
    url.setQuery(query.isEmpty() ? item : query + u'&' + item, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace Quillo

#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Quillo {

// The browser returns a sign-in as "quillo://auth/callback?code=…&state=…". These read the text
// of an opened URL: scheme, host and path must match exactly (letter case included) and no
// fragment may follow, not even an empty one. Query items without a value are ignored, as are
// items of other names.

// The URL has the callback's form; the query is not examined.
bool isAuthenticationCallbackURL(QStringView url);

// The one valued "state" item; nothing when there are none or several.
std::optional<QString> authenticationCallbackState(QStringView url);

// The one valued "code" item, 43 to 128 characters long, when the valued "state" items are
// exactly one, equal to `expectedState`.
std::optional<QString> authenticationCallbackCode(QStringView url, const QString &expectedState);

} // namespace Quillo

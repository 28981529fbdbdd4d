#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Internet date-times (RFC 3339 profile of ISO 8601): "2026-12-14T09:15:21Z" or with a numeric
// offset "2026-12-14T10:15:21+01:00". Anything else is refused: a date alone, a space or a
// lower-case "t" or "z", week or ordinal dates, missing seconds, a missing zone, fields out of
// range (including the leap second 60 and hour 24).
namespace Quillo::Iso8601 {

// Parsing with `included` accepts an optional fraction of the second (kept to the
// millisecond, further digits dropped); with `excluded` a fraction is refused. Formatting
// with `included` writes milliseconds (".123"); with `excluded` the fraction is dropped.
enum class FractionalSeconds { excluded, included };

// The moment in UTC.
std::optional<QDateTime> parse(QStringView text, FractionalSeconds fractionalSeconds);

// The moment in UTC with the designator "Z"; empty for an invalid date-time or a year outside
// 0001 to 9999.
QString format(const QDateTime &moment, FractionalSeconds fractionalSeconds);

} // namespace Quillo::Iso8601

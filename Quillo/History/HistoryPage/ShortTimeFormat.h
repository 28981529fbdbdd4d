#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <memory>

namespace Quillo {

// Writes the time of day in a locale's short time style ("14:05", "2:05 PM", "٢:٠٥ م"), as a
// clock in a given time zone shows it, exactly as the platform's date formatter writes that style.
// The style's pattern, the day-half names and the digits are read from the locale's data in the
// system's Unicode library, without opening its calendar and formatter machinery (megabytes of
// locale data for a two-field time); a pattern this class does not write (flexible day periods,
// digits that are not a plain run of ten), and a locale whose data is another region's or
// language's (the formatter makes its style for the locale's own region's clock), are written by
// that formatter. One thread at a time.
class ShortTimeFormat
{
public:
    explicit ShortTimeFormat(const QLocale &locale);
    ~ShortTimeFormat();
    ShortTimeFormat(const ShortTimeFormat &) = delete;
    ShortTimeFormat &operator=(const ShortTimeFormat &) = delete;

    QString operator()(const QDateTime &instant, const QTimeZone &timeZone) const;

    struct Resolved;

private:
    struct ClosePlatformFormat
    {
        void operator()(void **format) const;
    };

    std::shared_ptr<const Resolved> resolved;
    mutable std::unique_ptr<void *, ClosePlatformFormat> platformFormat;
    mutable QTimeZone platformFormatZone;
};

} // namespace Quillo

#include "History/HistoryPage/ShortTimeFormat.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <QList>
#include <QStringList>

#include <array>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The resource bundles a lookup in a locale's data falls back through, as the platform's
// formatters look: the locale's own, then each parent (an explicit one where the data names it),
// root last; a locale the system has no data for ("C") has root alone, not the process's default
// locale. The bundles are opened with their parents, as those formatters open them: a bundle
// opened without would be cached in their place under an alias locale's name ("zh_TW") and
// mislead later formatters.
class LocaleBundleChain
{
public:
    explicit LocaleBundleChain(const QByteArray &localeID)
    {
        QByteArray current = localeID;
        while (bundles.size() < 8) {
            UErrorCode status = U_ZERO_ERROR;
            UResourceBundle *bundle = ures_open(nullptr, current.constData(), &status);
            if (status == U_USING_DEFAULT_WARNING) {
                ures_close(bundle);
                status = U_ZERO_ERROR;
                bundle = ures_open(nullptr, "root", &status);
            }
            const char *actual = ures_getLocaleByType(bundle, ULOC_ACTUAL_LOCALE, &status);
            if (U_FAILURE(status) || !actual) {
                ures_close(bundle);
                break;
            }
            bundles.push_back(bundle);
            const QByteArray found(actual);
            if (bundles.size() == 1)
                m_dataLocaleID = found;
            if (found.isEmpty() || found == "root")
                break;
            current = parentOf(bundle, found);
        }
    }
    ~LocaleBundleChain()
    {
        for (UResourceBundle *bundle : bundles)
            ures_close(bundle);
    }
    LocaleBundleChain(const LocaleBundleChain &) = delete;
    LocaleBundleChain &operator=(const LocaleBundleChain &) = delete;

    // The string at `path` (keys from the bundle's top), or the `index`th string of the array
    // there, from the first bundle that has it.
    std::optional<QString> string(const std::vector<const char *> &path, int index = -1) const
    {
        for (const UResourceBundle *bundle : bundles) {
            UErrorCode status = U_ZERO_ERROR;
            UResourceBundle *item = ures_getByKey(bundle, path.front(), nullptr, &status);
            for (size_t key = 1; key < path.size() && U_SUCCESS(status); ++key) {
                UResourceBundle *inner = ures_getByKey(item, path[key], nullptr, &status);
                ures_close(item);
                item = inner;
            }
            int32_t length = 0;
            const UChar *text = nullptr;
            if (U_SUCCESS(status))
                text = index < 0 ? ures_getString(item, &length, &status)
                                 : ures_getStringByIndex(item, index, &length, &status);
            std::optional<QString> found;
            if (U_SUCCESS(status) && text)
                found = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
            ures_close(item);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // The locale whose own data the lookups start in: the one asked for, or the nearest that the
    // system has data for ("ff_Latn" for "ff_GH"; "root" when it has none).
    const QByteArray &dataLocaleID() const { return m_dataLocaleID; }

private:
    static QByteArray parentOf(const UResourceBundle *bundle, const QByteArray &localeID)
    {
        // The bundle answers for its parents' top-level keys too: only its own names its parent.
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle *named = ures_getByKey(bundle, "%%Parent", nullptr, &status);
        const char *namedIn = ures_getLocaleByType(named, ULOC_ACTUAL_LOCALE, &status);
        int32_t length = 0;
        const UChar *name = ures_getString(named, &length, &status);
        std::optional<QByteArray> parentNamed;
        if (U_SUCCESS(status) && namedIn && localeID == namedIn && name)
            parentNamed
                = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length).toUtf8();
        ures_close(named);
        if (parentNamed)
            return *parentNamed;
        std::array<char, ULOC_FULLNAME_CAPACITY> parent {};
        status = U_ZERO_ERROR;
        length
            = uloc_getParent(localeID.constData(), parent.data(), int32_t(parent.size()), &status);
        return U_SUCCESS(status) && length > 0 ? QByteArray(parent.data(), length) : "root"_ba;
    }

    std::vector<UResourceBundle *> bundles;
    QByteArray m_dataLocaleID;
};

struct TimePatternPiece
{
    enum class Kind { text, hour0to23, hour1to24, hour1to12, hour0to11, minute, dayHalf };
    Kind kind = Kind::text;
    int minimumDigits = 1;
    QString text;
};

// The pieces of a date-time pattern that holds only hours, minutes, the day half and quoted or
// plain text; nothing when it holds any other field.
std::optional<QList<TimePatternPiece>> timePatternPieces(const QString &pattern)
{
    using Kind = TimePatternPiece::Kind;
    QList<TimePatternPiece> pieces;
    const auto appendText = [&](QStringView text) {
        if (pieces.isEmpty() || pieces.last().kind != Kind::text)
            pieces.append({Kind::text, 1, {}});
        pieces.last().text += text;
    };
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern[at];
        if (c == u'\'') {
            if (at + 1 < pattern.size() && pattern[at + 1] == u'\'') {
                appendText(u"'");
                at += 2;
                continue;
            }
            const qsizetype end = pattern.indexOf(u'\'', at + 1);
            if (end < 0)
                return std::nullopt;
            appendText(QStringView(pattern).sliced(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            appendText(QStringView(&c, 1));
            ++at;
            continue;
        }
        qsizetype count = 1;
        while (at + count < pattern.size() && pattern[at + count] == c)
            ++count;
        at += count;
        if (c == u'a' && count <= 3) {
            pieces.append({Kind::dayHalf, 1, {}});
            continue;
        }
        if (count > 2)
            return std::nullopt;
        switch (c.unicode()) {
        case u'H':
            pieces.append({Kind::hour0to23, int(count), {}});
            break;
        case u'k':
            pieces.append({Kind::hour1to24, int(count), {}});
            break;
        case u'h':
            pieces.append({Kind::hour1to12, int(count), {}});
            break;
        case u'K':
            pieces.append({Kind::hour0to11, int(count), {}});
            break;
        case u'm':
            pieces.append({Kind::minute, int(count), {}});
            break;
        default:
            return std::nullopt;
        }
    }
    return pieces;
}

// The ten digits, zero first, of a decimal numbering system; nothing for an algorithmic one.
std::optional<QStringList> decimalDigits(const QByteArray &system)
{
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle *systems = ures_openDirect(nullptr, "numberingSystems", &status);
    UResourceBundle *all = ures_getByKey(systems, "numberingSystems", nullptr, &status);
    UResourceBundle *entry = ures_getByKey(all, system.constData(), nullptr, &status);
    UResourceBundle *algorithmic = ures_getByKey(entry, "algorithmic", nullptr, &status);
    const bool decimal = U_SUCCESS(status) && ures_getInt(algorithmic, &status) == 0;
    int32_t length = 0;
    const UChar *description = ures_getStringByKey(entry, "desc", &length, &status);
    std::optional<QStringList> digits;
    if (decimal && U_SUCCESS(status)) {
        const QString text
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(description), length);
        QStringList list;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype size = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
            list.append(text.sliced(at, size));
            at += size;
        }
        if (list.size() == 10)
            digits = list;
    }
    ures_close(algorithmic);
    ures_close(entry);
    ures_close(all);
    ures_close(systems);
    return digits;
}

QByteArray localePart(
    int32_t (*part)(const char *, char *, int32_t, UErrorCode *), const QByteArray &localeID)
{
    std::array<char, ULOC_FULLNAME_CAPACITY> text {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = part(localeID.constData(), text.data(), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? QByteArray(text.data(), length) : QByteArray();
}

// Whether a locale's data is that of another language or region ("ff_GH" reads "ff_Latn"'s): the
// platform's formatter then makes the short time style anew for the locale's own region, whose
// clock may count 12 hours where the data's counts 24. A locale the system has no data for at all
// keeps the common style.
bool readsAnothersData(const QByteArray &localeID, const QByteArray &dataLocaleID)
{
    if (dataLocaleID == "root")
        return false;
    const QByteArray region = localePart(uloc_getCountry, localeID);
    return localePart(uloc_getLanguage, localeID) != localePart(uloc_getLanguage, dataLocaleID)
        || (!region.isEmpty() && region != localePart(uloc_getCountry, dataLocaleID));
}

} // namespace

// What the locale's data says of its short time style: the pattern's pieces, the names of the
// two day halves and the ten digits; or only the locale, for the platform's formatter to write.
struct ShortTimeFormat::Resolved
{
    QByteArray localeID;
    bool written = false;
    QList<TimePatternPiece> pieces;
    QString beforeNoon;
    QString afterNoon;
    QStringList digits;

    static std::shared_ptr<const Resolved> of(const QByteArray &localeID)
    {
        auto resolved = std::make_shared<Resolved>();
        resolved->localeID = localeID;
        const LocaleBundleChain chain(localeID);
        if (readsAnothersData(localeID, chain.dataLocaleID()))
            return resolved;
        // The short time pattern is the fourth of the calendar's date-time patterns.
        const auto pattern = chain.string({"calendar", "gregorian", "DateTimePatterns"}, 3);
        const auto pieces = pattern ? timePatternPieces(*pattern) : std::nullopt;
        const auto beforeNoon = chain.string({"calendar", "gregorian", "AmPmMarkers"}, 0);
        const auto afterNoon = chain.string({"calendar", "gregorian", "AmPmMarkers"}, 1);
        const auto system = chain.string({"NumberElements", "default"});
        const auto digits = system ? decimalDigits(system->toUtf8()) : std::nullopt;
        if (!pieces || !beforeNoon || !afterNoon || !digits)
            return resolved;
        resolved->written = true;
        resolved->pieces = *pieces;
        resolved->beforeNoon = *beforeNoon;
        resolved->afterNoon = *afterNoon;
        resolved->digits = *digits;
        return resolved;
    }

    QString number(int value, int minimumDigits) const
    {
        QString text;
        const QString plain = QString::number(value).rightJustified(minimumDigits, u'0');
        for (const QChar digit : plain)
            text += digits[digit.digitValue()];
        return text;
    }

    QString write(const QTime &time) const
    {
        using Kind = TimePatternPiece::Kind;
        QString text;
        for (const TimePatternPiece &piece : pieces) {
            const int hour = time.hour();
            switch (piece.kind) {
            case Kind::text:
                text += piece.text;
                break;
            case Kind::hour0to23:
                text += number(hour, piece.minimumDigits);
                break;
            case Kind::hour1to24:
                text += number(hour == 0 ? 24 : hour, piece.minimumDigits);
                break;
            case Kind::hour1to12:
                text += number(hour % 12 == 0 ? 12 : hour % 12, piece.minimumDigits);
                break;
            case Kind::hour0to11:
                text += number(hour % 12, piece.minimumDigits);
                break;
            case Kind::minute:
                text += number(time.minute(), piece.minimumDigits);
                break;
            case Kind::dayHalf:
                text += hour < 12 ? beforeNoon : afterNoon;
                break;
            }
        }
        return text;
    }
};

namespace {

// One locale's short time style is read once: pages and rows make their formats again for each
// render, and each reads the same data.
std::shared_ptr<const ShortTimeFormat::Resolved> resolvedShortTime(const QByteArray &localeID)
{
    static std::mutex mutex;
    static std::shared_ptr<const ShortTimeFormat::Resolved> last;
    const std::lock_guard lock(mutex);
    if (!last || last->localeID != localeID)
        last = ShortTimeFormat::Resolved::of(localeID);
    return last;
}

} // namespace

ShortTimeFormat::ShortTimeFormat(const QLocale &locale)
    : resolved(resolvedShortTime(locale.name().toUtf8()))
{ }

ShortTimeFormat::~ShortTimeFormat() = default;

QString ShortTimeFormat::operator()(const QDateTime &instant, const QTimeZone &timeZone) const
{
    if (resolved->written)
        return resolved->write(instant.toTimeZone(timeZone).time());
    // The platform's formatter is opened once for a zone, for a list's many times.
    UErrorCode status = U_ZERO_ERROR;
    if (!platformFormat || platformFormatZone != timeZone) {
        const QString zone = QString::fromUtf8(timeZone.id());
        platformFormat.reset(udat_open(UDAT_SHORT, UDAT_NONE, resolved->localeID.constData(),
            reinterpret_cast<const UChar *>(zone.utf16()), int32_t(zone.size()), nullptr, 0,
            &status));
        platformFormatZone = timeZone;
    }
    std::array<UChar, 128> text {};
    const int32_t length = U_SUCCESS(status) && platformFormat
        ? udat_format(platformFormat.get(), UDate(instant.toMSecsSinceEpoch()), text.data(),
            int32_t(text.size()), nullptr, &status)
        : 0;
    if (!platformFormat || U_FAILURE(status))
        return QLocale(QString::fromUtf8(resolved->localeID))
            .toString(instant.toTimeZone(timeZone).time(), QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length);
}

void ShortTimeFormat::ClosePlatformFormat::operator()(UDateFormat *format) const
{
    udat_close(format);
}

} // namespace Quillo

/*
 * Splits an absolute URL strictly, refusing the whole text at the first malformed part. parse()
 * cuts off the fragment, then the query, then the authority, and what remains is the path. Each
 * piece is percent-decoded only after it has been cut, so an escaped delimiter such as %2F or %26
 * stays data.
 */
#include "Support/URLComponents.h"

#include <QStringDecoder>

namespace Quillo {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The unreserved, reserved and escape characters of RFC 3986; nothing else appears in a URL.
bool isURLCharacter(QChar c)
{
    static constexpr QStringView marks = u"-._~:/?#[]@!$&'()*+,;=%";
    return isAsciiLetter(c) || isAsciiDigit(c) || marks.contains(c);
}

int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Gathers bytes first and decodes them together, because one character may span several escapes:
// %C3%A9 gives the bytes C3 A9, which become "é". Unescaped characters are ASCII here, parse()
// having refused the rest, so toLatin1() loses nothing.
std::optional<QString> percentDecoded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            bytes.append(char(text[i].toLatin1()));
            continue;
        }
        // Both digits must exist: in "a%4" the escape starts at 1, and 1 + 2 reaches the size 3,
        // so it is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut short at the end an error instead of holding it back for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool isScheme(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (const QChar c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// The host of an authority, after any "userinfo@" and before any ":port".
std::optional<QString> authorityHost(QStringView authority)
{
    QStringView host = authority.mid(authority.lastIndexOf(u'@') + 1);
    const qsizetype colon = host.lastIndexOf(u':');
    // A colon inside the brackets of an IPv6 literal starts no port. In "[::1]" the last colon is
    // at 2, before the bracket at 4, and the host stays whole; in "[::1]:80" it is at 5 and is
    // cut. An empty port, as in "host:", is accepted.
    if (colon >= 0 && colon > host.lastIndexOf(u']')) {
        for (const QChar c : host.mid(colon + 1)) {
            if (!isAsciiDigit(c))
                return std::nullopt;
        }
        host = host.left(colon);
    }
    return percentDecoded(host);
}

std::optional<QList<URLQueryItem>> parsedQueryItems(QStringView query)
{
    QList<URLQueryItem> items;
    if (query.isEmpty())
        return items;
    // Empty parts are kept: "a&&b" gives three items, the middle one with an empty name and no
    // value.
    for (const QStringView item : query.split(u'&')) {
        // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c".
        const qsizetype equals = item.indexOf(u'=');
        const auto name = percentDecoded(equals < 0 ? item : item.left(equals));
        if (!name)
            return std::nullopt;
        std::optional<QString> value;
        if (equals >= 0) {
            value = percentDecoded(item.mid(equals + 1));
            if (!value)
                return std::nullopt;
        }
        items.append({*name, std::move(value)});
    }
    return items;
}

} // namespace

std::optional<URLComponents> URLComponents::parse(QStringView text)
{
    for (const QChar c : text) {
        if (!isURLCharacter(c))
            return std::nullopt;
    }
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || !isScheme(text.left(colon)))
        return std::nullopt;

    URLComponents components;
    components.scheme = text.left(colon).toString();
    QStringView rest = text.mid(colon + 1);

    // The fragment goes first because it may itself hold "?" and "/": "x:p#a?b" has no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        const QStringView fragment = rest.mid(hash + 1);
        if (fragment.contains(u'#'))
            return std::nullopt;
        components.fragment = percentDecoded(fragment);
        if (!components.fragment)
            return std::nullopt;
        rest = rest.left(hash);
    }

    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        components.queryItems = parsedQueryItems(rest.mid(question + 1));
        if (!components.queryItems)
            return std::nullopt;
        rest = rest.left(question);
    }

    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView authority = slash < 0 ? rest : rest.left(slash);
        components.host = authorityHost(authority);
        if (!components.host)
            return std::nullopt;
        rest = rest.mid(authority.size());
    }

    const auto path = percentDecoded(rest);
    if (!path)
        return std::nullopt;
    components.path = *path;
    return components;
}

} // namespace Quillo

/*
 * Reads .strings files into shared hash tables and answers key lookups from them. The bytes are
 * decoded to UTF-16, a one-pass parser turns the text into key and value pairs, and a hash then
 * keeps the last value of a repeated key. Loaded hashes stay in a process-wide cache by path,
 * checked against the file's modification time and size; its mutex is not held while a file is
 * read. Each table shares ownership of its hash, so it stays usable after the cache has replaced
 * that entry.
 */
#include "Localization/StringsTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace Quillo {

namespace {

// Holds the text by reference, so the string must outlive the parser. The position only moves
// forward, which makes an instance good for one pass.
class Parser
{
public:
    explicit Parser(const QString &text) : text(text) { }

    // Takes one pair per round: key, equals sign, value, semicolon, with space and comments
    // allowed between them. A fault anywhere rejects the whole text, not just the pair at hand; an
    // empty text gives an empty list.
    std::optional<QList<StringsTable::Entry>> entries()
    {
        QList<StringsTable::Entry> result;
        // Also ends on an unterminated comment, which leaves the position at the comment's
        // opening; the check after the loop tells that from the real end.
        while (skipSpaceAndComments() && position < text.size()) {
            std::optional<QString> key = quoted();
            if (!key || !skipSpaceAndComments() || !consume(u'='))
                return std::nullopt;
            if (!skipSpaceAndComments())
                return std::nullopt;
            std::optional<QString> value = quoted();
            if (!value || !skipSpaceAndComments() || !consume(u';'))
                return std::nullopt;
            result.append({*key, *value});
        }
        if (position < text.size())
            return std::nullopt; // an unterminated comment
        return result;
    }

private:
    bool atEnd() const { return position >= text.size(); }
    // Gives a null character past the end, so callers can look ahead without a bounds check: it
    // equals none of the characters they test for.
    QChar peek(qsizetype offset = 0) const
    {
        return position + offset < text.size() ? text.at(position + offset) : QChar();
    }

    bool consume(QChar expected)
    {
        if (atEnd() || text.at(position) != expected)
            return false;
        ++position;
        return true;
    }

    // False on an unterminated block comment.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++position;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n' && peek() != u'\r')
                    ++position;
            } else if (c == u'/' && peek(1) == u'*') {
                // Searched from behind the opening, so that its star cannot also count as part of
                // the closing.
                const qsizetype end = text.indexOf(u"*/", position + 2);
                if (end < 0)
                    return false;
                position = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Resolves escapes while reading and keeps raw line breaks. Gives nullopt when no quote stands
    // here, when the text ends before the closing quote, or when a Unicode escape lacks a
    // hexadecimal digit.
    std::optional<QString> quoted()
    {
        if (!consume(u'"'))
            return std::nullopt;
        QString result;
        while (!atEnd()) {
            const QChar c = text.at(position++);
            if (c == u'"')
                return result;
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar escaped = text.at(position++);
            switch (escaped.unicode()) {
            case u'n':
                result.append(u'\n');
                break;
            case u't':
                result.append(u'\t');
                break;
            case u'r':
                result.append(u'\r');
                break;
            case u'U': {
                // One UTF-16 unit; a surrogate pair written as two escapes joins up in the
                // UTF-16 result by itself.
                char16_t unit = 0;
                // Exactly four digits are needed: 00e9 runs through 0, 0, 14 and 14 * 16 + 9 =
                // 233, which is é.
                for (int digits = 0; digits < 4; ++digits) {
                    const int digit = atEnd() ? -1 : hexValue(text.at(position++));
                    if (digit < 0)
                        return std::nullopt;
                    unit = char16_t(unit * 16 + digit);
                }
                result.append(QChar(unit));
                break;
            }
            default:
                if (isOctalDigit(escaped)) {
                    // \0, and octal escapes of up to three digits in general.
                    uint code = escaped.unicode() - u'0';
                    // Counts from 1 because the first digit is already in the code: 101 gives 1,
                    // 8, then 65, the letter A. The largest, 777, is 511 and fits one unit.
                    for (int digits = 1; digits < 3 && isOctalDigit(peek()); ++digits)
                        code = code * 8 + (text.at(position++).unicode() - u'0');
                    result.append(QChar(char16_t(code)));
                } else {
                    // \" and \\, and any other escaped character stands for itself.
                    result.append(escaped);
                }
            }
        }
        return std::nullopt;
    }

    static bool isOctalDigit(QChar c) { return c >= u'0' && c <= u'7'; }
    static int hexValue(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    const QString &text;
    qsizetype position = 0;
};

std::optional<QString> decode(const QByteArray &data)
{
    // A byte-order mark names the encoding; without one the table is UTF-8.
    const auto encoding
        = QStringConverter::encodingForData(data).value_or(QStringConverter::Encoding::Utf8);
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct CachedTable
{
    qint64 modified = 0;
    qint64 size = 0;
    std::shared_ptr<const QHash<QString, QString>> entries;
};

// The lock guards the hash of tables, not the parsed entries, which are const once cached and are
// read without it.
struct TableCache
{
    QMutex lock;
    QHash<QString, CachedTable> tables;
};

TableCache &tableCache()
{
    static TableCache instance;
    return instance;
}

// Gives an empty hash, not a null pointer, on failure. load() caches that as well, so a malformed
// file is not parsed again until its time or size changes.
std::shared_ptr<const QHash<QString, QString>> readTable(const QString &path)
{
    auto entries = std::make_shared<QHash<QString, QString>>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const std::optional<QString> text = decode(file.readAll());
    if (!text)
        return entries;
    if (const auto parsed = Parser(*text).entries()) {
        for (const auto &[key, value] : *parsed)
            entries->insert(key, value);
    }
    return entries;
}

} // namespace

StringsTable::StringsTable(std::shared_ptr<const QHash<QString, QString>> entries)
    : entries(std::move(entries))
{ }

std::optional<QList<StringsTable::Entry>> StringsTable::parse(const QByteArray &data)
{
    const std::optional<QString> text = decode(data);
    if (!text)
        return std::nullopt;
    return Parser(*text).entries();
}

StringsTable StringsTable::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // Taken before the file is read: if it is rewritten in between, the new content is filed under
    // the old version and the next load reads it again. Taken afterwards, old content could pass
    // for the new version.
    const qint64 modified = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    const qint64 size = info.size();

    TableCache &cache = tableCache();
    {
        const QMutexLocker locker(&cache.lock);
        // The shared pointer is copied while the lock is held, since an insert on another thread
        // may invalidate the iterator.
        const auto cached = cache.tables.constFind(path);
        if (cached != cache.tables.constEnd() && cached->modified == modified
            && cached->size == size)
            return StringsTable(cached->entries);
    }
    // Parsed outside the lock: two threads may both parse a new version, and either result
    // serves.
    auto entries = readTable(path);
    const QMutexLocker locker(&cache.lock);
    cache.tables.insert(path, CachedTable {modified, size, entries});
    return StringsTable(std::move(entries));
}

std::optional<QString> StringsTable::value(const QString &key) const
{
    // A default-constructed table, such as load() returns for a missing file, has no hash at all.
    if (!entries)
        return std::nullopt;
    const auto found = entries->constFind(key);
    if (found == entries->constEnd())
        return std::nullopt;
    return *found;
}

} // namespace Quillo

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace Quillo {

// One "Localizable" table in Apple's .strings syntax: `"key" = "value";` pairs with /* */ and
// // comments, in UTF-8 (with or without a byte-order mark) or UTF-16/32 with a byte-order mark.
class StringsTable
{
public:
    using Entry = std::pair<QString, QString>;

    StringsTable() = default;

    // The entries in file order, repeated keys included; nullopt when the text is malformed.
    static std::optional<QList<Entry>> parse(const QByteArray &data);

    // The table stored at `path`; a missing, unreadable or malformed file gives an empty table.
    // Parsed tables are shared per version of the file (path, modification time and size), so
    // loading a table again costs a stat, not a parse. Safe on any thread.
    static StringsTable load(const QString &path);

    // A repeated key has its last value, as on the platform the tables come from.
    std::optional<QString> value(const QString &key) const;

private:
    explicit StringsTable(std::shared_ptr<const QHash<QString, QString>> entries);

    std::shared_ptr<const QHash<QString, QString>> entries;
};

} // namespace Quillo

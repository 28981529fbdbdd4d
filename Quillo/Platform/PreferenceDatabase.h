#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace Quillo {

// One stored preference. The kinds stay distinct: a Boolean is never read back as an integer,
// nor an integer as a real.
using PreferenceValue = std::variant<bool, qint64, double, QString, QByteArray>;

// The user-defaults database: a flat, persistent map from keys to typed values, safe to use
// from any thread.
class PreferenceDatabase
{
public:
    virtual ~PreferenceDatabase() = default;

    virtual std::optional<PreferenceValue> object(QStringView key) const = 0;
    // Both report whether the database took the change; a refused change leaves the stored value
    // as it was. A change taken reads back at once on every thread; it reaches the disk
    // afterwards, off the caller's thread, so neither call waits for the disk.
    [[nodiscard]] virtual bool set(QStringView key, PreferenceValue value) = 0;
    [[nodiscard]] virtual bool remove(QStringView key) = 0;

    // Present only when stored as that kind.
    std::optional<QString> string(QStringView key) const;
    std::optional<QByteArray> data(QStringView key) const;
    // Conversions of any stored kind, as a defaults database does them: absent and
    // unconvertible values read as false or 0.
    bool boolValue(QStringView key) const;
    qint64 integerValue(QStringView key) const;
};

} // namespace Quillo

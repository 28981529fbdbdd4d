#pragma once

#include "Platform/PreferenceDatabase.h"

#include <QHash>

#include <functional>

namespace Quillo {

// User defaults held in memory. Writes can be made to fail, or to store something other than
// what was given, to exercise callers' handling of a database that lets them down.
class InMemoryPreferenceDatabase final : public PreferenceDatabase
{
public:
    std::optional<PreferenceValue> object(QStringView key) const override;
    [[nodiscard]] bool set(QStringView key, PreferenceValue value) override;
    [[nodiscard]] bool remove(QStringView key) override;

    // Seeds a value without counting it as a write.
    void seed(const QString &key, PreferenceValue value);
    const QHash<QString, PreferenceValue> &values() const { return stored; }
    // Successful and failed calls of set() and remove() alike.
    int writeCount() const { return writes; }

    // Failing writes report false and leave the stored values untouched.
    void setWritesFail(bool fail) { writesFail = fail; }
    // Applied to each value before it is stored, to model a write that does not read back.
    void setWriteAlteration(std::function<PreferenceValue(PreferenceValue)> alteration)
    {
        writeAlteration = std::move(alteration);
    }

private:
    QHash<QString, PreferenceValue> stored;
    int writes = 0;
    bool writesFail = false;
    std::function<PreferenceValue(PreferenceValue)> writeAlteration;
};

} // namespace Quillo

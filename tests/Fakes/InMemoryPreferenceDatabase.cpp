/*
 * Keeps preferences in a hash, where each set or remove is counted first, then either fails or
 * changes the stored values.
 */
#include "Fakes/InMemoryPreferenceDatabase.h"

namespace Quillo {

std::optional<PreferenceValue> InMemoryPreferenceDatabase::object(QStringView key) const
{
    const auto found = stored.constFind(key.toString());
    if (found == stored.constEnd())
        return std::nullopt;
    return *found;
}

bool InMemoryPreferenceDatabase::set(QStringView key, PreferenceValue value)
{
    ++writes;
    if (writesFail)
        return false;
    // The alteration affects only what is stored; the caller is still told true and notices the
    // difference only on reading back.
    stored.insert(key.toString(), writeAlteration ? writeAlteration(std::move(value)) : value);
    return true;
}

// Removing a key that is not stored also succeeds and counts as a write.
bool InMemoryPreferenceDatabase::remove(QStringView key)
{
    ++writes;
    if (writesFail)
        return false;
    stored.remove(key.toString());
    return true;
}

void InMemoryPreferenceDatabase::seed(const QString &key, PreferenceValue value)
{
    stored.insert(key, std::move(value));
}

} // namespace Quillo

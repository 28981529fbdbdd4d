/*
 * Typed reads over the variant that `object` returns for a key. The string and data reads are
 * strict: they hand back a value only when it is stored as exactly that type. The boolean and
 * integer reads convert between types instead, and fall back to false or 0 for a missing key, raw
 * bytes or unreadable text.
 */
#include "Platform/PreferenceDatabase.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// Inherits the call operators of the lambdas it is built from, so that std::visit picks the one
// whose parameter matches the stored alternative exactly.
template<typename... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Clang 14 does not deduce an aggregate's template arguments by itself.
template<typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The whole trimmed text must be a decimal number within qint64: " 42 " gives 42, while "1.5",
// "12a" and empty text give none.
std::optional<qint64> integerText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QString> PreferenceDatabase::string(QStringView key) const
{
    const auto value = object(key);
    if (value && std::holds_alternative<QString>(*value))
        return std::get<QString>(*value);
    return std::nullopt;
}

std::optional<QByteArray> PreferenceDatabase::data(QStringView key) const
{
    const auto value = object(key);
    if (value && std::holds_alternative<QByteArray>(*value))
        return std::get<QByteArray>(*value);
    return std::nullopt;
}

bool PreferenceDatabase::boolValue(QStringView key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    return std::visit(Overloaded {
                          [](bool b) { return b; },
                          [](qint64 i) { return i != 0; },
                          [](double d) { return d != 0.0; },
                          [](const QString &s) {
                              // "YES" and "2" are true; "0", "on" and "1.5" are false.
                              const QString text = s.trimmed();
                              return text.compare(u"true"_s, Qt::CaseInsensitive) == 0
                                  || text.compare(u"yes"_s, Qt::CaseInsensitive) == 0
                                  || integerText(text).value_or(0) != 0;
                          },
                          [](const QByteArray &) { return false; },
                      },
        *value);
}

qint64 PreferenceDatabase::integerValue(QStringView key) const
{
    const auto value = object(key);
    if (!value)
        return 0;
    // The negated comparison also catches NaN, for which every ordering test is false. Text goes
    // through integerText alone, so "true" reads as 0 here though boolValue takes it as true.
    return std::visit(Overloaded {
                          [](bool b) { return qint64(b ? 1 : 0); },
                          [](qint64 i) { return i; },
                          [](double d) {
                              // Outside qint64 (or NaN) there is no integer reading.
                              if (!(std::abs(d) < 9.2e18))
                                  return qint64(0);
                              // Drops the fraction towards zero: -2.7 gives -2.
                              return qint64(std::trunc(d));
                          },
                          [](const QString &s) { return integerText(s).value_or(0); },
                          [](const QByteArray &) { return qint64(0); },
                      },
        *value);
}

} // namespace Quillo

#pragma once

#include "Support/LogSink.h"
#include "Support/RawValue.h"

#include <QString>
#include <QStringView>

#include <concepts>
#include <memory>
#include <type_traits>

namespace Quillo {

template<typename T, typename... Candidates>
concept LogOneOf = (std::same_as<T, Candidates> || ...);

// Integers, without bool and the character types.
template<typename T>
concept LogInteger
    = std::integral<T> && !LogOneOf<T, bool, char, char8_t, char16_t, char32_t, wchar_t>;

// Enumerations with raw values (RawValue.h).
template<typename T>
concept LogEnumeration = std::is_enum_v<T>;

// One log line: an event name followed by key=value fields, e.g.
//     LogLine(u"dictation_initialization_failed").field(u"stage", stage).field(u"elapsed_ms", 12)
// gives "dictation_initialization_failed stage=target elapsed_ms=12". Every field is public in
// the log, so secrets never go in: no tokens, keys, passwords, transcripts or other user text.
// Values are integers, booleans, enumerations (written as their raw values) and text. A text
// value that is empty or holds white space, "=", a quote, a backslash or a control character
// is written in double quotes with JSON escapes, so a line always stays one line and splits
// unambiguously into its fields.
class LogLine
{
public:
    // `event` is a fixed name chosen in code.
    explicit LogLine(QStringView event);

    LogLine &field(QStringView key, QStringView value);

    // Exact-type templates, so that a string literal never converts to bool or a character
    // to a number.
    template<std::same_as<bool> T>
    LogLine &field(QStringView key, T value)
    {
        return appendRaw(key, value ? QStringView(u"true") : QStringView(u"false"));
    }

    template<LogInteger T>
    LogLine &field(QStringView key, T value)
    {
        if constexpr (std::is_signed_v<T>)
            return appendRaw(key, QString::number(qint64(value)));
        else
            return appendRaw(key, QString::number(quint64(value)));
    }

    template<LogEnumeration T>
    LogLine &field(QStringView key, T value)
    {
        return field(key, QStringView(rawValue(value)));
    }

    const QString &text() const { return line; }

private:
    LogLine &appendRaw(QStringView key, QStringView value);

    QString line;
};

// The program's log. Lines go to the sink installed for the whole process; until one is
// installed (and after installing none), to standard error.
namespace Log {

void debug(LogCategory category, const LogLine &line);
void info(LogCategory category, const LogLine &line);
void error(LogCategory category, const LogLine &line);

// Thread-safe; returns the sink installed before. A line being written when the sink is
// replaced still reaches the old sink, which stays alive until that write returns.
std::shared_ptr<LogSink> installSink(std::shared_ptr<LogSink> sink);

} // namespace Log

} // namespace Quillo

#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

enum class LogLevel { debug, info, error };

enum class LogCategory { performance, textInsertion };

template<>
struct RawValues<LogCategory>
{
    static constexpr std::array table {
        std::pair {LogCategory::performance, std::u16string_view {u"Performance"}},
        std::pair {LogCategory::textInsertion, std::u16string_view {u"TextInsertion"}},
    };
};

// The subsystem every log line of the program belongs to.
inline constexpr std::string_view logSubsystem = "app.quillo.mac";

// Where finished log lines go. Called from any thread, possibly at once from several.
class LogSink
{
public:
    virtual ~LogSink() = default;
    // `line` is one line without its line break.
    virtual void write(LogLevel level, LogCategory category, const QString &line) = 0;
};

} // namespace Quillo

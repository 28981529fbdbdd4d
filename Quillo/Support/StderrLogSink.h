#pragma once

#include "Support/LogSink.h"

namespace Quillo {

// Writes "quillo[<category>] <line>" to standard error, one write per line so that lines of
// different threads do not interleave.
class StderrLogSink final : public LogSink
{
public:
    void write(LogLevel level, LogCategory category, const QString &line) override;
};

} // namespace Quillo

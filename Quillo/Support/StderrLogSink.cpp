/*
 * Puts the category before a log line and writes both to standard error as UTF-8, flushed at once;
 * the level is ignored.
 */
#include "Support/StderrLogSink.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace Quillo {

void StderrLogSink::write(LogLevel, LogCategory category, const QString &line)
{
    const QByteArray text = (u"quillo["_s + rawValue(category) + u"] "_s + line + u'\n').toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace Quillo

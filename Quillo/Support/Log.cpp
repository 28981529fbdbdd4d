/*
 * Builds log lines as text and hands them to one sink shared by the whole process. A LogLine
 * starts as the event name and grows by one key=value pair per field, with text values checked for
 * quoting first. The three level functions meet in write(), which picks the sink under the same
 * mutex that installSink() takes. Event names and keys are appended as given.
 */
#include "Support/Log.h"

#include "Support/StderrLogSink.h"
#include "Support/Unicode.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// Control and format characters are written as escapes, and so are the line and paragraph
// separators, which some viewers take for line breaks. Invisible characters thus stay visible.
bool isEscaped(char16_t unit)
{
    return Unicode::isControlOrFormat(unit) || unit == 0x2028 || unit == 0x2029;
}

bool needsQuotes(QStringView value)
{
    if (value.isEmpty())
        return true;
    // Every character that forces quotes lies in the BMP, so UTF-16 units suffice.
    for (const QChar c : value) {
        if (c == u'=' || c == u'"' || c == u'\\' || Unicode::isWhitespaceOrNewline(c.unicode())
            || isEscaped(c.unicode()))
            return true;
    }
    return false;
}

// Wraps the value in double quotes and escapes it unit by unit. A value of a, a quote, b and a
// line break comes out as "a\"b\n", on one line.
QString quoted(QStringView value)
{
    QString result;
    result.reserve(value.size() + 2);
    result += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            result += u"\\\""_s;
            break;
        // Doubled, so that a backslash followed by the letter n reads differently from an escaped
        // line break.
        case u'\\':
            result += u"\\\\"_s;
            break;
        case u'\n':
            result += u"\\n"_s;
            break;
        case u'\r':
            result += u"\\r"_s;
            break;
        case u'\t':
            result += u"\\t"_s;
            break;
        case u'\b':
            result += u"\\b"_s;
            break;
        case u'\f':
            result += u"\\f"_s;
            break;
        default:
            if (isEscaped(c.unicode()))
                result += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                result += c;
        }
    }
    result += u'"';
    return result;
}

struct InstalledSink
{
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

InstalledSink &installed()
{
    static InstalledSink instance;
    return instance;
}

void write(LogLevel level, LogCategory category, const LogLine &line)
{
    // The sink is copied under the lock and called after it is released, so a slow sink does not
    // hold up other threads here, and a sink that logs or installs another does not deadlock on
    // the mutex.
    std::shared_ptr<LogSink> sink;
    {
        InstalledSink &current = installed();
        const std::lock_guard lock(current.mutex);
        sink = current.sink;
    }
    if (sink) {
        sink->write(level, category, line.text());
        return;
    }
    static StderrLogSink fallback;
    fallback.write(level, category, line.text());
}

} // namespace

LogLine::LogLine(QStringView event) : line(event.toString()) { }

LogLine &LogLine::field(QStringView key, QStringView value)
{
    // Booleans and integers skip this check and go straight to appendRaw(), since their text never
    // needs quotes.
    if (needsQuotes(value))
        return appendRaw(key, quoted(value));
    return appendRaw(key, value);
}

LogLine &LogLine::appendRaw(QStringView key, QStringView value)
{
    line += u' ';
    line += key;
    line += u'=';
    line += value;
    return *this;
}

namespace Log {

void debug(LogCategory category, const LogLine &line)
{
    write(LogLevel::debug, category, line);
}

void info(LogCategory category, const LogLine &line)
{
    write(LogLevel::info, category, line);
}

void error(LogCategory category, const LogLine &line)
{
    write(LogLevel::error, category, line);
}

std::shared_ptr<LogSink> installSink(std::shared_ptr<LogSink> sink)
{
    InstalledSink &current = installed();
    const std::lock_guard lock(current.mutex);
    // After the swap the parameter holds the previous sink. Returning it leaves its release to the
    // caller, so a sink's destructor does not run under the lock.
    std::swap(current.sink, sink);
    return sink;
}

} // namespace Log

} // namespace Quillo

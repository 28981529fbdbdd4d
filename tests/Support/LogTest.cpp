/*
 * Checks how log lines are built and where they go. LogLine joins an event name and typed fields
 * into one line of key=value text, and Log passes it with a level and a category to the installed
 * sink, or writes it to standard error when there is none. The sink is shared by the whole
 * process, so tests install theirs through a scope guard.
 */
#include "Support/Log.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(LogTest, TextValuesAreQuotedOnlyWhenTheyWouldBreakTheLineOrItsFields)
{
    struct Case
    {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {u"target"_s, u"target"_s},
        {u"AXTextField"_s, u"AXTextField"_s},
        {u"héllo-wörld_1.2:3/4"_s, u"héllo-wörld_1.2:3/4"_s},
        {QString(), u"\"\""_s},
        {u"two words"_s, u"\"two words\""_s},
        {u"a=b"_s, u"\"a=b\""_s},
        {u"say \"hi\""_s, u"\"say \\\"hi\\\"\""_s},
        {u"back\\slash"_s, u"\"back\\\\slash\""_s},
        {u"line\nbreak"_s, u"\"line\\nbreak\""_s},
        {u"cr\r\ttab"_s, u"\"cr\\r\\ttab\""_s},
        {u"bell\u0007"_s, u"\"bell\\u0007\""_s},
        {u"next\u0085line"_s, u"\"next\\u0085line\""_s},
        {u"line\u2028separator"_s, u"\"line\\u2028separator\""_s},
        {u"no\u00A0break"_s, u"\"no\u00A0break\""_s},
        {u"invisible\u200Bspace"_s, u"\"invisible\\u200bspace\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const QString line = LogLine(u"event").field(u"key", c.value).text();
        EXPECT_EQ(line, u"event key="_s + c.written);
        // Whatever the value holds, one event must stay on one line.
        EXPECT_FALSE(line.contains(u'\n'));
    }
}

// The requires expression turns a call that does not compile into false, so refused types can be
// tested too.
template<typename Value>
constexpr bool acceptsField = requires(LogLine line, Value value)
{
    line.field(u"key", value);
};

// Only integers, booleans, enumerations and text make fields; nothing slips in by conversion.
static_assert(
    acceptsField<
        int> && acceptsField<bool> && acceptsField<QString> && acceptsField<const char16_t *> && acceptsField<LogCategory>);
// Left to implicit conversion, a double or a char16_t could pass as an integer and a const char
// pointer as a boolean.
static_assert(
    !acceptsField<
        double> && !acceptsField<char16_t> && !acceptsField<const char *> && !acceptsField<QByteArray>);

TEST(LogTest, FieldsKeepTheirTypes)
{
    const QString stage = u"target"_s;
    // The largest unsigned 64-bit value would come out as -1 if it went through a signed type, and
    // a boolean must be written as a word, not as 1 or 0.
    const QString line = LogLine(u"dictation_initialization_failed")
                             .field(u"stage", stage)
                             .field(u"literal", u"x y")
                             .field(u"elapsed_ms", 12)
                             .field(u"error_code", std::int64_t(-1001))
                             .field(u"max", std::numeric_limits<std::uint64_t>::max())
                             .field(u"flag", true)
                             .field(u"other", false)
                             .field(u"category", LogCategory::textInsertion)
                             .text();
    EXPECT_EQ(line,
        u"dictation_initialization_failed stage=target literal=\"x y\" elapsed_ms=12 "
        "error_code=-1001 max=18446744073709551615 flag=true other=false "
        "category=TextInsertion"_s);
}

TEST(LogTest, LinesReachTheInstalledSinkWithLevelAndCategory)
{
    auto sink = std::make_shared<CapturingLogSink>();
    {
        const ScopedLogSink installed(sink);
        Log::info(LogCategory::performance, LogLine(u"dictation_initialization").field(u"a", 1));
        Log::error(LogCategory::performance, LogLine(u"failed"));
        Log::debug(LogCategory::textInsertion, LogLine(u"text insertion").field(u"b", true));
    }
    // The guard's scope has ended, so this line must reach standard error and not the capturing
    // sink, whose entries are compared below.
    StderrCapture capture;
    Log::info(LogCategory::performance, LogLine(u"after"));
    EXPECT_EQ(capture.captured(), QByteArray("quillo[Performance] after\n"));

    using Entry = CapturingLogSink::Entry;
    const QList<Entry> expected {
        {LogLevel::info, LogCategory::performance, u"dictation_initialization a=1"_s},
        {LogLevel::error, LogCategory::performance, u"failed"_s},
        {LogLevel::debug, LogCategory::textInsertion, u"text insertion b=true"_s},
    };
    EXPECT_EQ(sink->entries(), expected);
}

TEST(LogTest, InstallingReturnsThePreviousSink)
{
    auto first = std::make_shared<CapturingLogSink>();
    auto second = std::make_shared<CapturingLogSink>();
    const ScopedLogSink installed(first);
    // Each call hands back the sink it displaced. The second one also puts the first sink back
    // before the guard ends.
    EXPECT_EQ(Log::installSink(second), first);
    EXPECT_EQ(Log::installSink(first), second);
}

TEST(LogTest, WithoutASinkLinesGoToStandardError)
{
    // Installing null makes the test independent of any sink already in place.
    const ScopedLogSink none(nullptr);
    StderrCapture capture;
    Log::info(LogCategory::performance, LogLine(u"one").field(u"x", 1));
    Log::error(LogCategory::textInsertion, LogLine(u"two"));
    // The category is written but the level is not: the info and the error line have the same
    // form.
    EXPECT_EQ(
        capture.captured(), QByteArray("quillo[Performance] one x=1\nquillo[TextInsertion] two\n"));
}

} // namespace

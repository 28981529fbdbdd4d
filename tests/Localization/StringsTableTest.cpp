/*
 * Pins down the strings-table format at two levels: parse turns bytes into an ordered list of key
 * and text pairs, or into nothing when the text is malformed, and load reads a file into a table
 * that is asked by key. The parsing tests compare whole lists, so order and repeated entries
 * count. The loading test rewrites one file step by step and loads it anew each time; a file that
 * cannot be read or parsed answers like an empty table.
 */
#include "Localization/StringsTable.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Entries = QList<StringsTable::Entry>;

TEST(StringsTableTest, ParsesPairsCommentsAndEscapes)
{
    // A raw string, so the backslashes reach the parser as they stand.
    const QByteArray text = R"(/* Header
   over two lines */
"plain" = "Text";   // trailing comment
"spaced"="Tight";
  "multi.line"
    =
  "A
B";
"escapes" = "\"q\" \\ \n\t\r end";
"nul" = "a\0b";
"unicode" = "\U00e9\U2318";
"pair" = "\Ud83d\Ude00";
"other.escape" = "\'\q";
"comment.chars" = "// not /* a comment */";
"" = "";
)";
    const std::optional<Entries> entries = StringsTable::parse(text);
    ASSERT_TRUE(entries);
    // \U takes four hexadecimal digits for one UTF-16 unit, so two of them in a row make up the
    // emoji. A backslash before a character without special meaning is dropped, as in \q. The text
    // with the null character is given its length of 3, since it would otherwise end after the a.
    const Entries expected {
        {u"plain"_s, u"Text"_s},
        {u"spaced"_s, u"Tight"_s},
        {u"multi.line"_s, u"A\nB"_s},
        {u"escapes"_s, u"\"q\" \\ \n\t\r end"_s},
        {u"nul"_s, QStringView(u"a\0b", 3).toString()},
        {u"unicode"_s, u"é⌘"_s},
        {u"pair"_s, u"😀"_s},
        {u"other.escape"_s, u"'q"_s},
        {u"comment.chars"_s, u"// not /* a comment */"_s},
        {QString(), QString()},
    };
    EXPECT_EQ(*entries, expected);
}

TEST(StringsTableTest, RefusesMalformedText)
{
    // One fault refuses the whole table: the unterminated comment follows a complete pair, and
    // still nothing is returned.
    const QByteArray cases[] = {
        R"("key" = "value")", // no semicolon
        R"("key" "value";)", // no equals sign
        R"("key" = value;)", // unquoted value
        R"(key = "value";)", // unquoted key
        R"("key" = "value;)", // unterminated string
        R"("key" = "value"; /* open)", // unterminated comment
        R"("key" = "\U12";)", // short unicode escape
        R"("key" = "\U12G4";)", // not hexadecimal
        R"("key";)", // key without value
        "\"key\" = \"\xff\xfe\xfd\";", // not UTF-8
    };
    for (const QByteArray &text : cases)
        EXPECT_FALSE(StringsTable::parse(text)) << text.toStdString();
}

TEST(StringsTableTest, EmptyAndCommentOnlyTextsAreEmptyTables)
{
    for (const QByteArray &text : {QByteArray(), QByteArray("  \n// nothing\n/* here */\n")}) {
        const std::optional<Entries> entries = StringsTable::parse(text);
        // An empty table is a valid result, unlike the missing one that malformed text gives.
        ASSERT_TRUE(entries);
        EXPECT_TRUE(entries->isEmpty());
    }
}

TEST(StringsTableTest, ReadsUtf8WithByteOrderMarkAndUtf16)
{
    const QString text = u"\"greeting\" = \"Grüß dich\";"_s;
    const Entries expected {{u"greeting"_s, u"Grüß dich"_s}};

    // An encoder writes the byte order mark only at its first call, so each is used for a single
    // text.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder utf16be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const QByteArray encodings[] = {
        text.toUtf8(),
        QByteArray("\xef\xbb\xbf") + text.toUtf8(),
        utf16.encode(text),
        utf16be.encode(text),
    };
    for (const QByteArray &data : encodings)
        EXPECT_EQ(StringsTable::parse(data), expected) << data.toHex().toStdString();
}

TEST(StringsTableTest, LoadsFilesAndFollowsTheirChanges)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(u"Localizable.strings"_s);
    // The file is closed as the lambda ends, which puts the content on disk before the next load.
    const auto write = [&](const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };

    // The file does not exist yet.
    EXPECT_EQ(StringsTable::load(path).value(u"greeting"_s), std::nullopt);

    write(R"("greeting" = "Hello"; "greeting" = "Hi"; "other" = "Other";)");
    const StringsTable table = StringsTable::load(path);
    EXPECT_EQ(table.value(u"greeting"_s), u"Hi"_s); // the last of a repeated key
    EXPECT_EQ(table.value(u"other"_s), u"Other"_s);
    EXPECT_EQ(table.value(u"missing"_s), std::nullopt);

    write(R"("greeting" = "Good morning";)");
    EXPECT_EQ(StringsTable::load(path).value(u"greeting"_s), u"Good morning"_s);
    // A later load keeps nothing of what the file held before.
    EXPECT_EQ(StringsTable::load(path).value(u"other"_s), std::nullopt);

    write(R"("greeting" = "Broken)");
    EXPECT_EQ(StringsTable::load(path).value(u"greeting"_s), std::nullopt);

    // The path of a directory, which cannot be read as a file.
    EXPECT_EQ(StringsTable::load(directory.path()).value(u"greeting"_s), std::nullopt);
}

} // namespace

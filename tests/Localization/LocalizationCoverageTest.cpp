/*
 * Checks the sources and the string tables of the source tree against each other. A source is
 * first scanned: comments and the contents of strings are blanked without moving anything, and
 * ordinary literals are set aside with their offsets. Patterns then run over the blanked code and
 * fetch the text of a literal by its offset. The keys found this way must be in the English table,
 * whose first key parts also decide which loose literals count as keys. Keys composed at run time
 * appear nowhere as a whole literal, so a test of its own builds them from the enumerations.
 */
#include "Fakes/SourceStringTables.h"
#include "Localization/InterfaceLanguage.h"
#include "Localization/StringsTable.h"
#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/ShortcutAction.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// QUILLO_SOURCE_DIR has to be defined by the build as a string literal, because QStringLiteral
// accepts nothing else.
const QString sourceDirectory = QStringLiteral(QUILLO_SOURCE_DIR);

QSet<QString> englishKeys()
{
    QSet<QString> keys;
    const auto entries = sourceStringTable(u"en"_s);
    // Without a table the set stays empty and nothing fails here; the callers notice, one by an
    // assertion and the other because its keys are then not found.
    if (entries) {
        for (const auto &entry : *entries)
            keys.insert(entry.first);
    }
    return keys;
}

// The offsets hold for the source and the blanked code alike, as both have the same length. In
// u"ab" at the start of a file, open is 1 and close is 4. The text is kept as written, with its
// escapes not decoded.
struct Literal
{
    qsizetype open; // the opening quote
    qsizetype close; // the closing quote
    QString text;
};

// One source file with its comments blanked out and its string literals set aside, so that
// code patterns never match inside a comment or a string.
struct ScannedSource
{
    // The quotes of string literals are left standing, so that a pattern can still match where a
    // literal begins.
    QString code;
    // In source order. Raw strings are blanked but not listed.
    QList<Literal> literals;

    // Only the exact offset of an opening quote finds a literal; others give null. The pointer
    // leads into the list and is good only while the list is unchanged.
    const Literal *literalAt(qsizetype open) const
    {
        for (const Literal &literal : literals) {
            if (literal.open == open)
                return &literal;
        }
        return nullptr;
    }
};

// Lets the scanner step over an apostrophe that follows a letter, digit or underscore, so that the
// separator in 1'000 does not open a character literal.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Goes through the source once, and each branch consumes a whole comment or literal. A quote
// inside a comment or two slashes inside a string therefore never start anything. Reading is from
// the source and blanking on the copy, so the one does not disturb the other.
ScannedSource scan(const QString &source)
{
    ScannedSource result {source, {}};
    QString &code = result.code;
    // Line breaks and length are kept, since a literal is later looked up by an offset found in
    // the blanked code. The end is exclusive and may lie past the text.
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < code.size(); ++i) {
            if (code[i] != u'\n')
                code[i] = u' ';
        }
    };
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        const QChar previous = i > 0 ? source[i - 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = source.indexOf(u'\n', i);
            end = end < 0 ? source.size() : end;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = source.indexOf(u"*/", i + 2);
            end = end < 0 ? source.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'"' && previous == u'R') {
            // The delimiter is what stands between the quote and the parenthesis. For R"cpp( the
            // string ends at )cpp" and quotes before that are only text.
            const qsizetype parenthesis = source.indexOf(u'(', i);
            const QString terminator = u')' + source.mid(i + 1, parenthesis - i - 1) + u'"';
            qsizetype end = source.indexOf(terminator, parenthesis);
            end = end < 0 ? source.size() : end + terminator.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (c == u'"') {
            // Two steps past a backslash keep an escaped quote from ending the literal. A line
            // break ends it as well, so an unmatched quote does not swallow the lines after it.
            qsizetype end = i + 1;
            while (end < source.size() && source[end] != u'"' && source[end] != u'\n')
                end += source[end] == u'\\' ? 2 : 1;
            result.literals.append({i, end, source.mid(i + 1, end - i - 1)});
            blank(i + 1, end);
            i = end + 1;
        } else if (c == u'\'' && !isIdentifierChar(previous)) {
            qsizetype end = i + 1;
            while (end < source.size() && source[end] != u'\'' && source[end] != u'\n')
                end += source[end] == u'\\' ? 2 : 1;
            blank(i + 1, end);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return result;
}

// Dotted lower-case keys; an enumeration's raw value may be spliced in unchanged.
bool isKeyShaped(const QString &text)
{
    // At least one dot with something behind it is required: "error.one" matches, "plain" and
    // "error." do not.
    static const QRegularExpression shape(uR"(^[a-z][a-z0-9_]*(\.[a-zA-Z0-9_]+)+$)"_s);
    return shape.match(text).hasMatch();
}

// A literal is a localization key when it is
// - the whole key argument of L10n::string or L10n::format,
// - shaped like a key inside a function named localizationKey (a prefix such as "error." is
//   not), or
// - shaped like a key and in a namespace the English table uses ("settings.", "shortcuts."),
//   which catches keys kept in tables. Reverse-DNS names, file names and the names given to
//   setObjectName (accessibility identifiers such as "voice.microphoneSource") are not keys.
// Keys composed at run time ("shortcuts." + a raw value) are checked by the tests below.
QSet<QString> keysUsedIn(const ScannedSource &source, const QSet<QString> &namespaces)
{
    QSet<QString> keys;

    static const QRegularExpression lookup(
        uR"(\bL10n::(?:string|format)\(\s*(QStringLiteral\(\s*)?u?")"_s);
    for (auto match = lookup.globalMatch(source.code); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The pattern ends with the opening quote, so the last character matched is at the offset
        // the literal is filed under. In L10n::string(u"a.b") the match ends at 15 and the quote
        // is at 14.
        const Literal *literal = source.literalAt(found.capturedEnd() - 1);
        if (literal == nullptr)
            continue;
        // Looks from the closing quote onwards. Only a suffix, the parenthesis of QStringLiteral
        // and the end of the argument may follow; a plus sign means a prefix, which is no key. The
        // shape is not checked, so L10n::string(u"plain") counts.
        static const QRegularExpression argumentEnd(uR"(^"(_s)?\s*\)?\s*[,)])"_s);
        if (argumentEnd.match(QStringView(source.code).sliced(literal->close)).hasMatch())
            keys.insert(literal->text);
    }

    // An opening brace must follow the parameter list, so declarations and plain calls do not
    // match.
    static const QRegularExpression keyFunction(
        uR"(\blocalizationKey\s*\([^;{}()]*\)\s*(const\s*)?\{)"_s);
    for (auto match = keyFunction.globalMatch(source.code); match.hasNext();) {
        const qsizetype bodyStart = match.next().capturedEnd() - 1;
        qsizetype bodyEnd = bodyStart;
        // Starts on the opening brace itself, which takes the depth to 1; the loop stops at the
        // brace that brings it back to 0. Braces inside strings are already blanked and do not
        // count.
        for (int depth = 0; bodyEnd < source.code.size(); ++bodyEnd) {
            depth += source.code[bodyEnd] == u'{' ? 1 : source.code[bodyEnd] == u'}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        for (const Literal &literal : source.literals) {
            if (literal.open > bodyStart && literal.open < bodyEnd && isKeyShaped(literal.text))
                keys.insert(literal.text);
        }
    }

    // These matter only when the English table has app, com or org as a first key part; otherwise
    // the namespace check below has dropped such names already.
    static const QStringList notKeyPrefixes {u"app.quillo."_s, u"com.quillo."_s, u"org."_s};
    static const QStringList fileExtensions {u"json"_s, u"strings"_s, u"wav"_s, u"caf"_s, u"m4a"_s,
        u"csv"_s, u"txt"_s, u"store"_s, u"desktop"_s, u"lproj"_s, u"png"_s, u"svg"_s, u"corrupt"_s,
        u"tmp"_s, u"log"_s};
    static const QRegularExpression objectName(
        uR"(\bsetObjectName\(\s*(QStringLiteral\(\s*)?u?$)"_s);
    for (const Literal &literal : source.literals) {
        const QString &text = literal.text;
        if (!isKeyShaped(text) || !namespaces.contains(text.section(u'.', 0, 0)))
            continue;
        // The pattern is anchored to the end of this stretch, right before the quote. The longest
        // call it knows, setObjectName(QStringLiteral(u, takes 30 characters, which leaves 10 for
        // white space. Near the start of the file the stretch is shorter.
        const qsizetype before = std::min<qsizetype>(literal.open, 40);
        if (objectName.match(QStringView(source.code).sliced(literal.open - before, before))
                .hasMatch())
            continue;
        const bool reverseDns = std::any_of(notKeyPrefixes.begin(), notKeyPrefixes.end(),
            [&](const QString &prefix) { return text.startsWith(prefix); });
        if (!reverseDns && !fileExtensions.contains(text.section(u'.', -1)))
            keys.insert(text);
    }
    return keys;
}

QStringList sourceFiles()
{
    QStringList files;
    QDirIterator iterator(sourceDirectory + u"/Quillo"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
        QDirIterator::Subdirectories);
    while (iterator.hasNext())
        files.append(iterator.next());
    // A directory is listed in no fixed order; sorting keeps the failures in the same order from
    // run to run.
    files.sort();
    return files;
}

// "settings.account.title" gives "settings"; a key without a dot is its own namespace.
QSet<QString> namespacesOf(const QSet<QString> &keys)
{
    QSet<QString> namespaces;
    for (const QString &key : keys)
        namespaces.insert(key.section(u'.', 0, 0));
    return namespaces;
}

TEST(LocalizationCoverageTest, EveryStringTableParsesWithoutRepeatedKeys)
{
    QDirIterator iterator(sourceDirectory + u"/Resources"_s, {u"Localizable.strings"_s},
        QDir::Files, QDirIterator::Subdirectories);
    QStringList tables;
    while (iterator.hasNext())
        tables.append(iterator.next());
    // If the folder were wrong, the loop below would have nothing to check and the test would
    // pass.
    ASSERT_TRUE(tables.contains(sourceStringTablePath(u"en"_s)));

    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        // The parsed list is checked, not a loaded table, in which the last of a repeated key
        // would win unnoticed.
        const auto entries = StringsTable::parse(readWholeFile(table));
        ASSERT_TRUE(entries) << "not a valid strings table";
        QSet<QString> seen;
        for (const auto &[key, value] : *entries) {
            EXPECT_FALSE(seen.contains(key)) << "repeated key " << key.toStdString();
            EXPECT_FALSE(value.isEmpty()) << "empty text for " << key.toStdString();
            seen.insert(key);
        }
    }
}

TEST(LocalizationCoverageTest, ScannerFindsKeysOnlyWhereTheCodeUsesThem)
{
    const QString source = uR"cpp(
        // L10n::string(u"in.a.comment")
        QString a() { return L10n::string(u"used.directly"); }
        QString b() { return L10n::format(u"used.format"_s, {x}); }
        QString c() { return L10n::string(QStringLiteral("used.literal")); }
        QString d() { return L10n::string(QString(u"composed."_s + raw)); }
        QString e() { return L10n::string(u"plain"); }
        QString localizationKey(Error error)
        {
            switch (error) {
            case Error::one: return u"error.one"_s;
            case Error::two: return u"error.two"_s;
            default: return u"error.prefix."_s + rawValue(error);
            }
            return {};
        }
        const char *n = "known.in.table";
        const char *s = "exclamationmark.triangle";
        const char *f = "known.json";
        const char *r = "app.quillo.mac";
        const char *q = "L10n::string(u\"inside.a.string\")";
        void g(QWidget *w) { w->setObjectName(u"known.object_name"_s); }
    )cpp"_s;
    // Not expected are the commented and quoted calls, which are blanked, the composed prefixes,
    // which end in a dot, a name outside the namespaces, a file name, a reverse-DNS name and an
    // object name.
    const QSet<QString> expected {u"used.directly"_s, u"used.format"_s, u"used.literal"_s,
        u"plain"_s, u"error.one"_s, u"error.two"_s, u"known.in.table"_s};
    // Both namespaces are needed: with them known.json, known.object_name and app.quillo.mac get
    // past the namespace check, so that only the later rules can drop them.
    EXPECT_EQ(keysUsedIn(scan(source), {u"known"_s, u"app"_s}), expected);
}

TEST(LocalizationCoverageTest, EveryKeyInTheCodeHasAnEnglishText)
{
    const QSet<QString> english = englishKeys();
    // Without English keys there would be no namespaces either, and keys kept in tables would go
    // unseen.
    ASSERT_FALSE(english.isEmpty());
    const QSet<QString> namespaces = namespacesOf(english);

    const QStringList files = sourceFiles();
    ASSERT_FALSE(files.isEmpty()) << "no sources under " << sourceDirectory.toStdString();
    for (const QString &file : files) {
        const QString source = QString::fromUtf8(readWholeFile(file));
        for (const QString &key : keysUsedIn(scan(source), namespaces)) {
            EXPECT_TRUE(english.contains(key))
                << QDir(sourceDirectory).relativeFilePath(file).toStdString() << " uses \""
                << key.toStdString() << "\" without an English text";
        }
    }
}

TEST(LocalizationCoverageTest, ComposedKeysHaveEnglishTexts)
{
    QStringList composed {u"settings.interface_language.system"_s};
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        // The system choice is no language and has its text among the settings, in the entry
        // above.
        if (language != InterfaceLanguage::system)
            composed.append(u"translation.language."_s + rawValue(language));
    }
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        composed.append(u"shortcuts."_s + rawValue(action) + u".title"_s);
        composed.append(u"shortcuts."_s + rawValue(action) + u".detail"_s);
    }
    // Named one by one, so a result added to the enumeration is checked only once it is added
    // here.
    for (const auto result :
        {ShortcutValidationResult::modifierRequired, ShortcutValidationResult::escapeReserved,
            ShortcutValidationResult::modifierOnly, ShortcutValidationResult::duplicate})
        composed.append(localizationKey(result));

    const QSet<QString> english = englishKeys();
    for (const QString &key : composed)
        EXPECT_TRUE(english.contains(key)) << key.toStdString();
}

} // namespace

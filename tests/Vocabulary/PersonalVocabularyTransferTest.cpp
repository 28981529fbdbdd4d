/*
 * Checks how vocabulary terms travel between a user's file and the app: bytes are decoded into raw
 * strings, raw strings are classified into preview candidates, and terms are encoded back into
 * bytes. Decoding gives either a list of terms or a single TransferError, while the preview gives
 * each entry a status of its own. The larger tests are tables of named cases, with the name traced
 * so that a failure points to its row. One test joins the steps by exporting terms, reading them
 * back and previewing them against the same terms as stored ones.
 */
#include "Vocabulary/PersonalVocabularyTransfer.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"

#include "Fakes/OutcomeFailure.h"
#include "Fakes/VocabularyTerms.h"
#include "Localization/L10n.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Format = PersonalVocabularyTransferFormat;
using TransferError = PersonalVocabularyTransferError;
using Status = PersonalVocabularyImportCandidateStatus;

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

Result<QStringList, TransferError> decoded(const QString &text, Format format)
{
    return decodeVocabularyImportData(utf8(text), format);
}

// Keeps the order of the candidates, so one list comparison checks both the classification and the
// source order.
QList<Status> statuses(const PersonalVocabularyImportPreview &preview)
{
    QList<Status> result;
    for (const PersonalVocabularyImportCandidate &candidate : preview.candidates)
        result.append(candidate.status);
    return result;
}

// A candidate's term is the text to display, which can differ from the raw entry: it may be
// trimmed, shortened or replaced by a message.
QStringList shownTerms(const PersonalVocabularyImportPreview &preview)
{
    QStringList result;
    for (const PersonalVocabularyImportCandidate &candidate : preview.candidates)
        result.append(candidate.term);
    return result;
}

// The last three rows put a combining accent right after a line break, a quote and a comma. A
// reader that walked the text by grapheme would join the accent to the delimiter and miss the
// delimiter.
TEST(PersonalVocabularyTransferTest, CsvTermsComeFromTheOneTermColumn)
{
    struct Case
    {
        const char *name;
        QString text;
        std::optional<QStringList> terms; // none: invalidCSV
    };
    // The header match ignores case and outer spaces, but field values keep theirs. A quoted \r\n
    // or lone \r comes out as \n. A blank line is a row with one empty field: in a one-column file
    // it yields an empty term, and under a two-column header it is too short and fails the whole
    // file. A header alone is a valid list of no terms, while an empty file has no header and is
    // refused.
    const Case cases[] = {
        {"named column", u"Name,Term\r\nx,Orbit\r\n"_s, QStringList {u"Orbit"_s}},
        {"header with spaces", u" TERM \nOrbit"_s, QStringList {u"Orbit"_s}},
        {"two term columns", u"term,term\na,b\n"_s, std::nullopt},
        {"no term column", u"word\nOrbit\n"_s, std::nullopt},
        {"empty file", u""_s, std::nullopt},
        {"only a header", u"term\r\n"_s, QStringList {}},
        {"quoted comma", u"term\n\"Smith, John\"\n"_s, QStringList {u"Smith, John"_s}},
        {"doubled quote", u"term\n\"say \"\"hi\"\"\"\n"_s, QStringList {u"say \"hi\""_s}},
        {"quoted line break", u"term\n\"a\r\nb\"\n"_s, QStringList {u"a\nb"_s}},
        {"quoted lone CR", u"term\n\"a\rb\"\n"_s, QStringList {u"a\nb"_s}},
        {"fields not trimmed", u"term\n  Orbit  \n"_s, QStringList {u"  Orbit  "_s}},
        {"quote inside a field", u"term\nab\"c\n"_s, std::nullopt},
        {"space after a closing quote", u"term,x\n\"a\" ,b\n"_s, std::nullopt},
        {"quote left open", u"term\n\"abc\n"_s, std::nullopt},
        {"row too short", u"term,x\na\n"_s, std::nullopt},
        {"blank line with two columns", u"term,x\na,b\n\nc,d\n"_s, std::nullopt},
        {"blank line with one column", u"term\na\n\nb\n"_s, QStringList {u"a"_s, u""_s, u"b"_s}},
        {"classic Mac line ends", u"term\ra\rb"_s, QStringList {u"a"_s, u"b"_s}},
        {"mark first", u"term\n\u0301a\n"_s, QStringList {u"\u0301a"_s}},
        {"mark after a quote", u"term\n\"\u0301a\"\n"_s, QStringList {u"\u0301a"_s}},
        {"mark after a comma", u"x,term\nb,\u0301a\n"_s, QStringList {u"\u0301a"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto terms = decoded(c.text, Format::csv);
        if (c.terms) {
            // The outer parentheses keep the comma between the template arguments from splitting
            // the macro's arguments.
            EXPECT_EQ(terms, (Result<QStringList, TransferError>(*c.terms)));
        } else {
            EXPECT_EQ(failure(terms), TransferError::invalidCSV);
        }
    }
}

TEST(PersonalVocabularyTransferTest, TextTermsAreTheLinesThatAreNotBlank)
{
    // \r\n, a lone \r and \n each end a line. Lines holding only whitespace are dropped, including
    // the ideographic space U+3000, but a line that is kept is not trimmed.
    EXPECT_EQ(decoded(u"alpha\r\nbeta\rgamma\n\n   \n\u3000\n  Orbit  \n"_s, Format::txt),
        (Result<QStringList, TransferError>(
            QStringList {u"alpha"_s, u"beta"_s, u"gamma"_s, u"  Orbit  "_s})));
    // Text has no header to require, so an empty file succeeds here where the CSV reader refuses
    // it.
    EXPECT_EQ(decoded(u""_s, Format::txt), (Result<QStringList, TransferError>(QStringList {})));
}

TEST(PersonalVocabularyTransferTest, BytesAreBoundedAndUtf8)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    // Makes distinct lines w0, w1 and so on, then empty ones: lines(5000, 300) has 5,300 line
    // breaks but only 5,000 terms.
    const auto lines = [](int count, int blank) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "w" + QByteArray::number(i) + "\n";
        text += QByteArray(blank, '\n');
        return text;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        Format format;
        // No value means that decoding succeeds.
        std::optional<TransferError> expected;
    };
    // Both limits are inclusive: 1,048,576 bytes and 5,000 terms pass, one more fails. Blank text
    // lines and the CSV header do not count as terms. The UTF-16 row passes its length of 10
    // because the data contains zero bytes, at which a plain literal would be cut off. ED A0 80
    // would stand for the surrogate U+D800, which UTF-8 does not allow.
    const Case cases[] = {
        {"1 MiB", QByteArray(1048576, 'a'), Format::txt, std::nullopt},
        {"1 MiB and a byte", QByteArray(1048577, 'a'), Format::txt, TransferError::fileTooLarge},
        {"UTF-16", QByteArray("\xFF\xFEt\0e\0r\0m\0", 10), Format::csv,
            TransferError::invalidEncoding},
        {"encoded surrogate", "term\n\xED\xA0\x80\n", Format::csv, TransferError::invalidEncoding},
        {"5,000 lines and 300 blank", lines(5000, 300), Format::txt, std::nullopt},
        {"5,001 lines", lines(5001, 0), Format::txt, TransferError::tooManyRecords},
        {"5,000 rows", "term\n" + lines(5000, 0), Format::csv, std::nullopt},
        {"5,001 rows", "term\n" + lines(5001, 0), Format::csv, TransferError::tooManyRecords},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(decodeVocabularyImportData(c.bytes, c.format)), c.expected);
    }

    // The byte-order mark is dropped once; a second one is a character of the term.
    EXPECT_EQ(decodeVocabularyImportData(bom + "term\nOrbit\n", Format::csv),
        decodeVocabularyImportData("term\nOrbit\n", Format::csv));
    EXPECT_EQ(decodeVocabularyImportData(bom + bom + "Orbit", Format::txt),
        (Result<QStringList, TransferError>(QStringList {u"\uFEFFOrbit"_s})));
}

TEST(PersonalVocabularyTransferTest, ExportsHaveTheirExactBytes)
{
    // With no terms the CSV still has its byte-order mark and header, so it reads back as an empty
    // list instead of failing.
    EXPECT_EQ(encodeVocabularyExport({}, Format::csv), QByteArray("\xEF\xBB\xBFterm\r\n"));
    EXPECT_EQ(encodeVocabularyExport({}, Format::txt), QByteArray("\n"));
    // Each value is quoted even when it needs no quoting, as Tromsø shows, while the header is
    // not. Inner quotes are doubled and rows end in \r\n.
    EXPECT_EQ(encodeVocabularyExport({u"a,b"_s, u"say \"hi\""_s, u"Tromsø"_s}, Format::csv),
        QByteArray("\xEF\xBB\xBFterm\r\n\"a,b\"\r\n\"say \"\"hi\"\"\"\r\n\"Troms\xC3\xB8\"\r\n"));
    EXPECT_EQ(
        encodeVocabularyExport({u"alpha"_s, u"beta"_s}, Format::txt), QByteArray("alpha\nbeta\n"));
}

TEST(PersonalVocabularyTransferTest, AnExportReadsBackAsTheSameTermsAllExisting)
{
    // These hold characters that a format could damage: a slash, quotes, a comma, a leading
    // combining mark and a non-ASCII letter.
    const QStringList terms {
        u"Orbit"_s, u"AC/DC"_s, u"say \"hi\""_s, u"Smith, John"_s, u"\u0301a"_s, u"Tromsø"_s};
    const auto items = vocabularyTerms(terms);
    for (const Format format : {Format::csv, Format::txt}) {
        SCOPED_TRACE(format == Format::csv ? "csv" : "txt");
        const auto read = decodeVocabularyImportData(encodeVocabularyExport(terms, format), format);
        // Must stop the test on failure, because value() is read right after.
        ASSERT_TRUE(read.hasValue());
        EXPECT_EQ(read.value(), terms);
        const auto preview = buildVocabularyImportPreview(format == Format::csv
                ? PersonalVocabularyImportSource::csv
                : PersonalVocabularyImportSource::txt,
            read.value(), items);
        EXPECT_EQ(statuses(preview), QList<Status>(terms.size(), Status::existing));
        EXPECT_EQ(shownTerms(preview), terms);
    }
}

TEST(PersonalVocabularyImportPreviewTest, CandidatesAreClassifiedInSourceOrder)
{
    struct Case
    {
        const char *name;
        QStringList raw;
        QStringList stored;
        QList<Status> expected;
        QStringList shown;
    };
    // Matching ignores case and outer spaces. ORBIT also matches the stored term, but repeating an
    // earlier entry takes precedence, so it is sourceDuplicate and not existing. For display, 200
    // dashes become 120 plus an ellipsis, while exactly 120 stay whole.
    const Case cases[] = {
        {"against a stored term", {u"Orbit"_s, u"ORBIT"_s, u"orbit "_s}, {u"Orbit"_s},
            {Status::existing, Status::sourceDuplicate, Status::sourceDuplicate},
            {u"Orbit"_s, u"ORBIT"_s, u"orbit"_s}},
        {"invalid never a duplicate's first", {u"x"_s, u"---"_s, u"x"_s}, {},
            {Status::available, Status::invalid, Status::sourceDuplicate},
            {u"x"_s, u"---"_s, u"x"_s}},
        {"tab shown as replacement", {u"a\tb"_s}, {}, {Status::invalid}, {u"a\uFFFDb"_s}},
        {"long invalid shortened", {QString(200, u'-')}, {}, {Status::invalid},
            {QString(120, u'-') + u"\u2026"_s}},
        {"120 shown whole", {QString(120, u'-')}, {}, {Status::invalid}, {QString(120, u'-')}},
        {"nothing to show", {u"   "_s}, {}, {Status::invalid},
            {L10n::string(u"vocabulary.import.invalid_empty")}},
        {"no entries", {}, {u"Orbit"_s}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = buildVocabularyImportPreview(
            PersonalVocabularyImportSource::txt, c.raw, vocabularyTerms(c.stored));
        EXPECT_EQ(preview.source, PersonalVocabularyImportSource::txt);
        EXPECT_EQ(statuses(preview), c.expected);
        EXPECT_EQ(shownTerms(preview), c.shown);
        // Seeded with the preview's own id, so the size reaches candidates plus one only if no id
        // repeats, the preview's included.
        QSet<QUuid> ids {preview.id};
        for (const PersonalVocabularyImportCandidate &candidate : preview.candidates)
            ids.insert(candidate.id);
        EXPECT_EQ(ids.size(), preview.candidates.size() + 1);
    }
}

} // namespace

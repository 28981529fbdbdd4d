/*
 * Turns the bytes of an import file into raw terms, and a list of terms into the bytes of an
 * export. decodeVocabularyImportData() checks the size, drops the byte-order mark and decodes,
 * then hands the text to termsFromText() or to vocabularyTermsFromCSV(), which picks one column
 * from the records of parseVocabularyCSV(). The first error ends the whole import, so no partial
 * list is returned. Duplicates are kept.
 */
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include "Support/Unicode.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QByteArray utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Spaces (Zs) and tabs at both ends.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    // Separator_Space covers the no-break space too, but no line break: a quoted header field
    // holding "term" and a line feed does not match.
    const auto isSpaceOrTab
        = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

Result<QStringList, PersonalVocabularyTransferError> termsFromText(QString text)
{
    // CR LF goes first, so a pair becomes one line end rather than two.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    QStringList terms;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        const QString kept = line.toString();
        // Trimming serves this test alone: " Ada " is kept with its spaces.
        if (Unicode::trimmed(kept).isEmpty())
            continue;
        // Tested before appending, so exactly 5,000 terms pass and the next line that is not blank
        // fails. Blank lines do not count.
        if (terms.size() == maximumVocabularyImportRecords)
            return PersonalVocabularyTransferError::tooManyRecords;
        terms.append(kept);
    }
    return terms;
}

} // namespace

QString localizationKey(PersonalVocabularyTransferError error)
{
    // Without a default label a compiler can warn when a new error has no key.
    switch (error) {
    case PersonalVocabularyTransferError::fileTooLarge:
        return u"vocabulary.import.error.file_too_large"_s;
    case PersonalVocabularyTransferError::tooManyRecords:
        return u"vocabulary.import.error.too_many_records"_s;
    case PersonalVocabularyTransferError::invalidEncoding:
        return u"vocabulary.import.error.encoding"_s;
    case PersonalVocabularyTransferError::invalidCSV:
        return u"vocabulary.import.error.csv"_s;
    case PersonalVocabularyTransferError::unreadableFile:
        return u"vocabulary.import.error.read"_s;
    case PersonalVocabularyTransferError::exportFailed:
        return u"vocabulary.export.error.write"_s;
    case PersonalVocabularyTransferError::contactsDenied:
        return u"vocabulary.contacts.denied.detail"_s;
    case PersonalVocabularyTransferError::contactsRestricted:
        return u"vocabulary.contacts.restricted.detail"_s;
    case PersonalVocabularyTransferError::contactsUnavailable:
        return u"vocabulary.contacts.error"_s;
    }
    Q_UNREACHABLE();
    return {};
}

Result<QStringList, PersonalVocabularyTransferError> decodeVocabularyImportData(
    const QByteArray &bytes, PersonalVocabularyTransferFormat format)
{
    // The mark counts towards the size: 1,048,576 bytes pass, one more does not.
    if (bytes.size() > maximumVocabularyImportBytes)
        return PersonalVocabularyTransferError::fileTooLarge;
    // If the mark stayed, the first header field would be U+FEFF followed by "term" and would not
    // match, since trimming leaves that character in place.
    const QByteArrayView content = bytes.startsWith(utf8ByteOrderMark)
        ? QByteArrayView(bytes).sliced(utf8ByteOrderMark.size())
        : QByteArrayView(bytes);
    // A second mark stays a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() converts only when its result becomes a QString, so `auto` here would leave
    // hasError() with nothing to report. Stateless makes a sequence cut off at the end an error as
    // well.
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return PersonalVocabularyTransferError::invalidEncoding;
    if (format == PersonalVocabularyTransferFormat::csv)
        return vocabularyTermsFromCSV(text);
    return termsFromText(std::move(text));
}

Result<QStringList, PersonalVocabularyTransferError> vocabularyTermsFromCSV(const QString &text)
{
    const auto parsed = parseVocabularyCSV(text);
    if (!parsed)
        return parsed.error();
    const VocabularyCSVRecords &records = parsed.value();
    // An empty CSV file is an error, while an empty text file gives an empty list.
    if (records.isEmpty())
        return PersonalVocabularyTransferError::invalidCSV;

    const QStringList &header = records.first();
    qsizetype termColumn = -1;
    // Runs through the whole header to catch a second match. "id, Term ,note" gives column 1.
    for (qsizetype column = 0; column < header.size(); ++column) {
        if (Unicode::lowercased(trimmedOfSpacesAndTabs(header[column])) != u"term"_s)
            continue;
        if (termColumn >= 0)
            return PersonalVocabularyTransferError::invalidCSV;
        termColumn = column;
    }
    if (termColumn < 0)
        return PersonalVocabularyTransferError::invalidCSV;

    QStringList terms;
    terms.reserve(records.size() - 1);
    for (qsizetype row = 1; row < records.size(); ++row) {
        // A blank line is a record with one empty field: under the header "term" it yields an
        // empty term, under a header of two columns it is refused.
        if (records[row].size() != header.size())
            return PersonalVocabularyTransferError::invalidCSV;
        if (terms.size() == maximumVocabularyImportRecords)
            return PersonalVocabularyTransferError::tooManyRecords;
        terms.append(records[row][termColumn]);
    }
    return terms;
}

Result<VocabularyCSVRecords, PersonalVocabularyTransferError> parseVocabularyCSV(
    const QString &input)
{
    QString text = input;
    // Applies inside quotes too, so a CR LF within a field comes out as LF.
    text.replace(u"\r\n"_s, u"\n"_s);
    VocabularyCSVRecords records;
    if (text.isEmpty())
        return records;

    // The four separators are in the BMP and no surrogate equals them: testing UTF-16 units is
    // testing code points.
    QString field;
    QStringList record;
    bool inQuotes = false;
    // Tells a closed quoted field from an unquoted one. An empty `field` cannot: after "" it would
    // let a following x through.
    bool quoteClosed = false;
    const auto endField = [&] {
        record.append(std::exchange(field, QString()));
        quoteClosed = false;
    };
    // Ends the open field first, so "a," followed by a line end gives two fields, the second
    // empty.
    const auto endRecord = [&] {
        endField();
        records.append(std::exchange(record, QStringList()));
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // The second quote of a pair is skipped: "a""b" gives a"b, and the last quote,
                // with no partner, closes the field.
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                    quoteClosed = true;
                }
            } else if (c == u'\r') {
                field.append(u'\n');
                if (i + 1 < size && text.at(i + 1) == u'\n')
                    ++i;
            } else {
                field.append(c);
            }
            continue;
        }
        const bool separator = c == u',' || c == u'\r' || c == u'\n';
        if (quoteClosed && !separator)
            return PersonalVocabularyTransferError::invalidCSV;
        if (c == u'"') {
            // Even a space before the opening quote is refused, since it is already part of the
            // field.
            if (!field.isEmpty())
                return PersonalVocabularyTransferError::invalidCSV;
            inQuotes = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            endRecord();
            // After the replacement above, CR before LF remains only from CR CR LF, which thus
            // ends one record, not two.
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
        } else {
            field.append(c);
        }
    }
    if (inQuotes)
        return PersonalVocabularyTransferError::invalidCSV;
    // The text is not empty here, so the index is valid. A final line end has already closed its
    // record; ending another would add one with a single empty field.
    const QChar last = text.at(size - 1);
    if (last != u'\n' && last != u'\r')
        endRecord();
    return records;
}

QByteArray encodeVocabularyExport(const QStringList &terms, PersonalVocabularyTransferFormat format)
{
    // An empty list gives a lone LF, which reads back as no terms.
    if (format == PersonalVocabularyTransferFormat::txt)
        return (terms.join(u'\n') + u'\n').toUtf8();
    QString text = u"term\r\n"_s;
    for (const QString &term : terms) {
        QString quoted = term;
        // Inner quotes are doubled before the outer ones are added: 5" disk becomes "5"" disk".
        quoted.replace(u'"', u"\"\""_s);
        text += u'"' + quoted + u"\"\r\n"_s;
    }
    return utf8ByteOrderMark + text.toUtf8();
}

} // namespace Quillo

/*
 * Decides whether a file may be attached to feedback and builds the multipart body that carries
 * it. The extension of the file name drives the decision: it fixes the MIME type the upload must
 * state and the test its bytes must pass. makeFeedbackMultipartBody checks nothing itself, so
 * uploads have to pass isValidFeedbackUpload first.
 */
#include "Backend/FeedbackUpload.h"

#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The part of the name's last path component after its last ".", lower-cased.
std::optional<QString> extension(const QString &filename)
{
    QString name = filename;
    // Trailing slashes go first, or the last component would be empty: "logs/a.TXT/" gives "txt".
    while (name.endsWith(u'/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot gives nothing, while "notes." gives an empty extension, which matches
    // no entry in the type table.
    if (dot < 0)
        return std::nullopt;
    return Unicode::lowercased(name.mid(dot + 1));
}

std::optional<QString> decodedUtf8Text(const QByteArray &data)
{
    // A NUL byte is valid UTF-8, so the decoder would not report it.
    if (data.contains('\0'))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data an error, instead of keeping it
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool hasValidContent(const QString &extension, const QByteArray &data)
{
    if (extension == u"png")
        return data.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8));
    if (extension == u"jpg" || extension == u"jpeg")
        return data.startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
    if (extension == u"heic" || extension == u"heif") {
        static constexpr std::array<const char *, 7> brands {
            "heic", "heix", "hevc", "hevx", "heif", "mif1", "msf1"};
        // The brand ends at byte 12, after a four-byte size and "ftyp"; shorter data cannot hold
        // it. Only this major brand is compared, not the compatible ones that may follow.
        if (data.size() < 12 || data.mid(4, 4) != "ftyp")
            return false;
        const QByteArray brand = data.mid(8, 4);
        return std::any_of(
            brands.begin(), brands.end(), [&](const char *known) { return brand == known; });
    }
    if (extension == u"pdf")
        return data.startsWith("%PDF-");
    // The remaining extensions are text formats, so bytes that do not decode are refused before
    // any closer look.
    const auto text = decodedUtf8Text(data);
    if (!text)
        return false;
    // A lone string or number is refused, although it is valid JSON.
    if (extension == u"json")
        return Json::parseObject(data) || Json::parseArray(data);
    if (extension == u"rtf")
        return Unicode::trimmed(*text).startsWith(u"{\\rtf");
    return true; // txt, log, md, csv
}

} // namespace

std::optional<QString> feedbackMIMEType(const QString &filename)
{
    // An extension added here without a branch of its own in hasValidContent is only tested for
    // being UTF-8 text.
    static constexpr std::pair<QStringView, QStringView> types[] {
        {u"png", u"image/png"},
        {u"jpg", u"image/jpeg"},
        {u"jpeg", u"image/jpeg"},
        {u"heic", u"image/heic"},
        {u"heif", u"image/heif"},
        {u"pdf", u"application/pdf"},
        {u"txt", u"text/plain"},
        {u"log", u"text/plain"},
        {u"md", u"text/markdown"},
        {u"csv", u"text/csv"},
        {u"json", u"application/json"},
        {u"rtf", u"application/rtf"},
    };
    const auto ext = extension(filename);
    if (!ext)
        return std::nullopt;
    for (const auto &[candidate, type] : types) {
        if (*ext == candidate)
            return type.toString();
    }
    return std::nullopt;
}

bool isValidFeedbackUpload(const QString &filename, const QString &mimeType, const QByteArray &data)
{
    if (filename.isEmpty() || filename.contains(u'/'))
        return false;
    if (filename.contains(u'"') || filename.contains(u'\\'))
        return false;
    // A line break in the name would end the header line it is written into.
    for (const char32_t scalar : Unicode::scalars(filename)) {
        if (Unicode::isControlOrFormat(scalar))
            return false;
    }
    if (data.isEmpty() || data.size() > maximumFeedbackUploadSize)
        return false;
    const auto expectedType = feedbackMIMEType(filename);
    if (!expectedType || *expectedType != mimeType)
        return false;
    // The extension is present here, because feedbackMIMEType found a type for the same name.
    return hasValidContent(*extension(filename), data);
}

QString feedbackBoundary(const QUuid &uuid)
{
    return u"QuilloFeedback-"_s + uuid.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray makeFeedbackMultipartBody(
    const QString &boundary, const QString &description, const QList<FeedbackUpload> &uploads)
{
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QByteArray body;
    body += delimiter + "\r\n";
    body += "Content-Disposition: form-data; name=\"description\"\r\n";
    body += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    // The line break after the content belongs to the next delimiter, not to the part, so the
    // description and files arrive unchanged.
    body += description.toUtf8() + "\r\n";
    for (const FeedbackUpload &upload : uploads) {
        body += delimiter + "\r\n";
        body += "Content-Disposition: form-data; name=\"attachments\"; filename=\""
            + upload.filename.toUtf8() + "\"\r\n";
        body += "Content-Type: " + upload.mimeType.toUtf8() + "\r\n\r\n";
        body += upload.data + "\r\n";
    }
    // The two extra dashes mark the end of the body; without uploads this directly follows the
    // description.
    body += delimiter + "--\r\n";
    return body;
}

} // namespace Quillo

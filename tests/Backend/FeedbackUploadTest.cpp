#include "Backend/FeedbackUpload.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

TEST(FeedbackUploadTest, MIMETypeFollowsTheLastExtensionInAnyCase)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"shot.png"_s, u"image/png"_s},
        {u"SHOT.PNG"_s, u"image/png"_s},
        {u"photo.jpg"_s, u"image/jpeg"_s},
        {u"photo.JPEG"_s, u"image/jpeg"_s},
        {u"photo.heic"_s, u"image/heic"_s},
        {u"photo.heif"_s, u"image/heif"_s},
        {u"report.pdf"_s, u"application/pdf"_s},
        {u"notes.txt"_s, u"text/plain"_s},
        {u"app.log"_s, u"text/plain"_s},
        {u"readme.md"_s, u"text/markdown"_s},
        {u"table.csv"_s, u"text/csv"_s},
        {u"data.json"_s, u"application/json"_s},
        {u"letter.rtf"_s, u"application/rtf"_s},
        {u"archive.txt.png"_s, u"image/png"_s},
        {u"archive.png.zip"_s, std::nullopt},
        {u"readme.markdown"_s, std::nullopt},
        {u"png"_s, std::nullopt},
        {u"trailing."_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &[name, type] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(feedbackMIMEType(name), type);
    }
}

TEST(FeedbackUploadTest, AcceptanceTestChecksNameSizeTypeAndContent)
{
    const QByteArray utf16Text("h\0i\0", 4);
    struct Case
    {
        const char *name;
        QString filename;
        QString mimeType;
        QByteArray data;
        bool valid;
    };
    const Case cases[] = {
        {"png", u"a.png"_s, u"image/png"_s, png, true},
        {"png in capitals", u"A.PNG"_s, u"image/png"_s, png, true},
        {"png header cut short", u"a.png"_s, u"image/png"_s, png.left(7), false},
        {"type not the extension's", u"a.png"_s, u"image/jpeg"_s, png, false},
        {"jpeg of three bytes", u"a.jpg"_s, u"image/jpeg"_s, "\xFF\xD8\xFF", true},
        {"jpeg of two bytes", u"a.jpg"_s, u"image/jpeg"_s, "\xFF\xD8", false},
        {"heic with mif1", u"a.heic"_s, u"image/heic"_s,
            QByteArray("\0\0\0\x18"
                       "ftypmif1",
                12),
            true},
        {"heif with heic", u"a.heif"_s, u"image/heif"_s,
            QByteArray("\0\0\0\x18"
                       "ftypheic",
                12),
            true},
        {"heic with an unknown brand", u"a.heic"_s, u"image/heic"_s,
            QByteArray("\0\0\0\x18"
                       "ftypavif",
                12),
            false},
        {"heic of eleven bytes", u"a.heic"_s, u"image/heic"_s,
            QByteArray("\0\0\0\x18"
                       "ftypmif",
                11),
            false},
        {"pdf", u"a.pdf"_s, u"application/pdf"_s, "%PDF-1.7", true},
        {"pdf without header", u"a.pdf"_s, u"application/pdf"_s, "%PD", false},
        {"text", u"a.txt"_s, u"text/plain"_s, "caf\xC3\xA9", true},
        {"text in UTF-16", u"a.txt"_s, u"text/plain"_s, utf16Text, false},
        {"text in Latin-1", u"a.log"_s, u"text/plain"_s, "caf\xE9", false},
        {"json object", u"a.json"_s, u"application/json"_s, "{}", true},
        {"json array", u"a.json"_s, u"application/json"_s, " [] ", true},
        {"json number", u"a.json"_s, u"application/json"_s, "42", false},
        {"json string", u"a.json"_s, u"application/json"_s, "\"x\"", false},
        {"rtf after blank lines", u"a.rtf"_s, u"application/rtf"_s, "\n\n  {\\rtf1 x}", true},
        {"rtf without header", u"a.rtf"_s, u"application/rtf"_s, "{rtf1}", false},
        {"empty content", u"a.txt"_s, u"text/plain"_s, "", false},
        {"name with a slash", u"dir/a.txt"_s, u"text/plain"_s, "x", false},
        {"name ending in a slash", u"a.txt/"_s, u"text/plain"_s, "x", false},
        {"name with a quote", u"a\".txt"_s, u"text/plain"_s, "x", false},
        {"name with a backslash", u"a\\.txt"_s, u"text/plain"_s, "x", false},
        {"name with a tab", u"a\t.txt"_s, u"text/plain"_s, "x", false},
        {"name with a format character", u"a\u200E.txt"_s, u"text/plain"_s, "x", false},
        {"empty name", u""_s, u"text/plain"_s, "x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidFeedbackUpload(c.filename, c.mimeType, c.data), c.valid);
    }
}

TEST(FeedbackUploadTest, SizeLimitOfOneUpload)
{
    QByteArray text(maximumFeedbackUploadSize, 'a');
    EXPECT_TRUE(isValidFeedbackUpload(u"a.txt"_s, u"text/plain"_s, text));
    text.append('a');
    EXPECT_FALSE(isValidFeedbackUpload(u"a.txt"_s, u"text/plain"_s, text));
}

TEST(FeedbackUploadTest, BoundaryIsThePrefixAndTheUpperCaseUUID)
{
    const QUuid uuid(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
    const QString boundary = feedbackBoundary(uuid);
    EXPECT_EQ(boundary, u"QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    EXPECT_EQ(boundary.size(), 51);
}

TEST(FeedbackUploadTest, MultipartBodyIsExact)
{
    const QString boundary = u"QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E"_s;
    const QList<FeedbackUpload> uploads {
        {u"shot.png"_s, u"image/png"_s, png},
        {u"notes é.txt"_s, u"text/plain"_s, QByteArray("line\r\n--x\0", 10)},
    };
    const QByteArray expected = QByteArray()
        + "--QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
        + "Content-Disposition: form-data; name=\"description\"\r\n"
        + "Content-Type: text/plain; charset=utf-8\r\n" + "\r\n"
        + "It crashed \xE2\x80\x94 twice.\nReally.\r\n"
        + "--QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
        + "Content-Disposition: form-data; name=\"attachments\"; filename=\"shot.png\"\r\n"
        + "Content-Type: image/png\r\n" + "\r\n" + png + "\r\n"
        + "--QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
        + "Content-Disposition: form-data; name=\"attachments\"; filename=\"notes "
          "\xC3\xA9.txt\"\r\n"
        + "Content-Type: text/plain\r\n" + "\r\n" + QByteArray("line\r\n--x\0", 10) + "\r\n"
        + "--QuilloFeedback-0F8FAD5B-D9CB-469F-A165-70867728950E--\r\n";
    EXPECT_EQ(
        makeFeedbackMultipartBody(boundary, u"It crashed — twice.\nReally."_s, uploads), expected);

    const QByteArray withoutUploads = QByteArray() + "--B\r\n"
        + "Content-Disposition: form-data; name=\"description\"\r\n"
        + "Content-Type: text/plain; charset=utf-8\r\n" + "\r\n" + "Hi\r\n" + "--B--\r\n";
    EXPECT_EQ(makeFeedbackMultipartBody(u"B"_s, u"Hi"_s, {}), withoutUploads);
}

} // namespace

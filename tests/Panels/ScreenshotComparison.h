#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quillo {

// Compares `actual` with the reference image kept beside the tests (Screenshots/<name>.png),
// allowing a small difference per channel (font hinting, antialiasing). A missing or differing
// reference fails the test and leaves the actual image in the build folder, to be looked at and
// copied over the reference when the change is meant.
inline testing::AssertionResult matchesReferenceScreenshot(
    const QImage &actual, const QString &name)
{
    constexpr int channelTolerance = 24;
    constexpr double differingShareLimit = 0.01;
    const QImage image = actual.convertToFormat(QImage::Format_ARGB32);
    const QString actualPath
        = QDir::current().absoluteFilePath(name + QStringLiteral("-actual.png"));
    image.save(actualPath);
    const QImage reference = QImage(
        QStringLiteral(QUILLO_PANELS_TEST_DIR "/Screenshots/") + name + QStringLiteral(".png"))
                                 .convertToFormat(QImage::Format_ARGB32);
    if (reference.isNull())
        return testing::AssertionFailure()
            << "no reference; the actual image is " << actualPath.toStdString();
    if (reference.size() != image.size())
        return testing::AssertionFailure()
            << "size " << image.width() << "x" << image.height() << " instead of "
            << reference.width() << "x" << reference.height() << "; see "
            << actualPath.toStdString();
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > channelTolerance
                || std::abs(qGreen(a) - qGreen(b)) > channelTolerance
                || std::abs(qBlue(a) - qBlue(b)) > channelTolerance
                || std::abs(qAlpha(a) - qAlpha(b)) > channelTolerance)
                ++differing;
        }
    }
    if (double(differing) / (image.width() * image.height()) > differingShareLimit)
        return testing::AssertionFailure()
            << differing << " pixels differ; see " << actualPath.toStdString();
    return testing::AssertionSuccess();
}

} // namespace Quillo

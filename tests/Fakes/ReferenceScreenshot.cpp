/*
 * Compares a rendering with a stored PNG pixel by pixel and reports the outcome as a GoogleTest
 * result. The checks run from cheap to costly: missing reference, size, then the share of
 * differing pixels; a failure in any of them saves the rendering for inspection. In update mode it
 * writes the reference and compares nothing.
 */
#include "Fakes/ReferenceScreenshot.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr double differingShare = 0.01;

// The channels are judged one by one, not summed: with a tolerance of 40, a pixel off by 40 in all
// four is still close, and one off by 41 in red alone is not.
bool close(QRgb a, QRgb b, int channelTolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= channelTolerance
        && std::abs(qGreen(a) - qGreen(b)) <= channelTolerance
        && std::abs(qBlue(a) - qBlue(b)) <= channelTolerance
        && std::abs(qAlpha(a) - qAlpha(b)) <= channelTolerance;
}

} // namespace

testing::AssertionResult matchesReferenceScreenshot(
    const QImage &rendering, const QString &folder, const QString &name, int channelTolerance)
{
    const QString referencePath
        = QStringLiteral(QUILLO_TESTS_SOURCE_DIR) + u'/' + folder + u'/' + name + u".png"_s;
    // Both images are brought to 32-bit ARGB, since the loop below reads their scan lines as QRgb.
    const QImage actual = rendering.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariable("QUILLO_UPDATE_SCREENSHOTS") == u"1"_s) {
        QDir().mkpath(QFileInfo(referencePath).path());
        if (!actual.save(referencePath))
            return testing::AssertionFailure() << "cannot write " << referencePath.toStdString();
        return testing::AssertionSuccess();
    }
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    const QString actualPath = name + u".actual.png"_s;
    if (reference.isNull()) {
        actual.save(actualPath);
        return testing::AssertionFailure() << "no reference " << referencePath.toStdString();
    }
    // The loop takes its bounds from `actual` alone, so unequal sizes must not get past here.
    if (reference.size() != actual.size()) {
        actual.save(actualPath);
        return testing::AssertionFailure()
            << name.toStdString() << ": " << actual.width() << "x" << actual.height()
            << ", the reference is " << reference.width() << "x" << reference.height();
    }
    qsizetype differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        // The lambda takes the pixel by reference because its address minus `a` gives the column
        // to look up in `b`.
        differing += std::count_if(a, a + actual.width(),
            [&](const QRgb &pixel) { return !close(pixel, b[&pixel - a], channelTolerance); });
    }
    // In a 200x100 image 200 differing pixels give exactly 0.01 and pass; 201 fail.
    const double share = double(differing) / double(actual.width() * actual.height());
    if (share > differingShare) {
        actual.save(actualPath);
        return testing::AssertionFailure()
            << name.toStdString() << ": " << share * 100 << " % of the pixels differ (see "
            << actualPath.toStdString() << ")";
    }
    return testing::AssertionSuccess();
}

} // namespace Quillo

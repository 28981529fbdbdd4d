#pragma once

#include "Localization/InterfaceLanguage.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace Quillo {

// Compares a rendering with the reference image `name`.png kept in the test suite's folder
// `folder` of the source tree: equal sizes, and at most 1 % of the pixels off by more than
// `channelTolerance` in any channel (font rendering may differ that much). On a mismatch the
// rendering is written beside the test program as `name`.actual.png. With
// QUILLO_UPDATE_SCREENSHOTS=1 the rendering becomes the new reference instead.
testing::AssertionResult matchesReferenceScreenshot(
    const QImage &rendering, const QString &folder, const QString &name, int channelTolerance = 40);

// The reference image's name for a rendering in `language`: `base` in English, else `base`
// followed by the language's English name in lower case ("help-arabic").
inline QString screenshotName(const QString &base, InterfaceLanguage language)
{
    return language == InterfaceLanguage::english ? base
                                                  : base + u'-' + englishName(language).toLower();
}

} // namespace Quillo

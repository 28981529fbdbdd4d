#pragma once

#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"
#include "Views/WindowScope/ApplicationLocalization.h"

#include <QApplication>

#include <memory>

namespace Quillo {

// For desktop tests of what follows the interface language through the application's own
// localization (Qt's texts, the layout direction): skipped outside the headless desktop; the
// test makes `localization` when it needs it, and the direction is left to right again after.
class ApplicationLocalizationFixture : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }
    void TearDown() override
    {
        localization.reset();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        LocalizationFixture::TearDown();
    }

    // Chooses `language` as the user does and lets its announcement arrive.
    static void choose(InterfaceLanguage language)
    {
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
    }

    std::unique_ptr<ApplicationLocalization> localization;
};

} // namespace Quillo

#include "Views/PageBlocks/ErrorNotice.h"

#include "Fakes/ApplicationLocalizationFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FocusShown.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Support/RawValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using ErrorNoticeDesktopTest = ApplicationLocalizationFixture;

const QString failure = u"writing_style.error.saveFailed"_s;

// The notice is up before show() returns, with no loop of its own, so the handler that raised it
// ends at once; its button shows the focus, it speaks each language chosen while it is open, keeps
// the focus on its button, and goes away when the user closes it.
TEST_F(ErrorNoticeDesktopTest, ShowsAtOnceInTheLanguageOfTheMomentAndGoesOnceClosed)
{
    localization = std::make_unique<ApplicationLocalization>();
    choose(InterfaceLanguage::english);
    const QPointer<QMessageBox> notice = ErrorNotice::show(failure);
    ASSERT_TRUE(notice);
    const QString english = notice->text();
    EXPECT_EQ(english, L10n::string(failure));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(notice->windowTitle(), u"Quillo"_s);
    ASSERT_TRUE(activateAndWait(*notice));
    EXPECT_EQ(QApplication::activeModalWidget(), notice.data());
    QAbstractButton *const ok = notice->button(QMessageBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    expectEveryTabStopShowsFocus(*notice, *ok);
    ok->setFocus(Qt::TabFocusReason);
    processPendingEvents();

    for (const InterfaceLanguage language :
        {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        choose(language);
        EXPECT_EQ(notice->text(), L10n::string(failure));
        EXPECT_EQ(notice->text() == english, language == InterfaceLanguage::english);
        EXPECT_EQ(notice->layoutDirection(),
            language == InterfaceLanguage::arabic ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(QApplication::focusWidget(), ok);
        QAccessibleInterface *const named = QAccessible::queryAccessibleInterface(ok);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->text(QAccessible::Name), ok->text().remove(u'&'));
        EXPECT_TRUE(matchesReferenceScreenshot(notice->grab().toImage(),
            u"Views/PageBlocks/Screenshots"_s, screenshotName(u"error-notice"_s, language)));
    }

    ok->click();
    EXPECT_TRUE(processEventsUntil([&] { return notice.isNull(); }));
}

} // namespace

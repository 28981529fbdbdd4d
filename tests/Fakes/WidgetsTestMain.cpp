#include "Fakes/CancelledTaskDrain.h"
#include "Views/PageBlocks/ApplicationStyle.h"
#include "Views/PageBlocks/ScrollAreaAccessible.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

// For suites that show windows: a widget application on the display, in the application's style
// as the program sets it. Listing the tests (at build time, without a display) gets a plain
// application, with which such tests skip.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Quillo::CancelledTaskDrain);
    if (testing::GTEST_FLAG(list_tests) || qEnvironmentVariableIsEmpty("DISPLAY")) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new Quillo::ApplicationStyle);
    Quillo::installScrollAreaAccessibility();
    return RUN_ALL_TESTS();
}

#include "Fakes/CancelledTaskDrain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

// For suites that show windows: a widget application on the display. Listing the tests (at
// build time, without a display) gets a plain application, with which such tests skip.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Quillo::CancelledTaskDrain);
    if (testing::GTEST_FLAG(list_tests) || qEnvironmentVariableIsEmpty("DISPLAY")) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

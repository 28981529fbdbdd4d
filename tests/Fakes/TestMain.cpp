#include "Fakes/CancelledTaskDrain.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every suite runs with a Qt application object, so that queued signals, timers and
// coroutines resumed by the event loop work as they do in the program.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Quillo::CancelledTaskDrain);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Checks two decisions taken from environment variables at launch: whether the process is a test
 * host, and whether global hot key monitoring may run. Each environment is built in memory, so the
 * variables of the machine running the tests don't affect the results.
 */
#include "App/LaunchEnvironment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

QProcessEnvironment environmentWith(std::initializer_list<std::pair<QString, QString>> entries)
{
    QProcessEnvironment environment;
    for (const auto &[key, value] : entries)
        environment.insert(key, value);
    return environment;
}

} // namespace

TEST(LaunchEnvironmentTest, TestHostModeNeedsOnlyTheKey)
{
    // The null value still gives true: the key's presence decides, not its content.
    EXPECT_TRUE(isTestHost(environmentWith({{u"XCTestConfigurationFilePath"_s, QString()}})));
    EXPECT_TRUE(isTestHost(environmentWith({{u"XCTestConfigurationFilePath"_s, u"/x"_s}})));
    EXPECT_FALSE(isTestHost(QProcessEnvironment()));
    EXPECT_FALSE(isTestHost(environmentWith({{u"HOME"_s, u"/home/a"_s}})));
}

TEST(LaunchEnvironmentTest, OnlyExactlyOneDisablesGlobalShortcuts)
{
    // The value is compared as exact text, so "01" and " 1" are neither parsed nor trimmed to 1.
    const struct
    {
        QString value;
        bool allowed;
    } cases[] = {
        {u"1"_s, false},
        {u"0"_s, true},
        {u"01"_s, true},
        {u"true"_s, true},
        {QString(), true},
        {u" 1"_s, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.value.toStdString());
        EXPECT_EQ(hotKeyMonitoringAllowed(
                      environmentWith({{u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, testCase.value}})),
            testCase.allowed);
    }
    EXPECT_TRUE(hotKeyMonitoringAllowed(QProcessEnvironment()));
    // Being a test host forbids monitoring by itself, with the disabling variable absent.
    EXPECT_FALSE(
        hotKeyMonitoringAllowed(environmentWith({{u"XCTestConfigurationFilePath"_s, QString()}})));
}

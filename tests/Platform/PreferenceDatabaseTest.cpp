/*
 * Checks how a preference database reads a stored value back as a boolean, an integer, a string or
 * bytes, using the in-memory fake. A table pairs stored values with the boolean and integer they
 * must convert to, and a second test shows that the string and data readers do not convert at all.
 */
#include "Fakes/InMemoryPreferenceDatabase.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

struct Reading
{
    const char *name;
    // nullopt leaves the key unseeded, which must read as false and 0.
    std::optional<PreferenceValue> stored;
    bool boolean;
    qint64 integer;
};

// The two conversions are independent: real 0.5 is true yet truncates to 0, and "YES" is true with
// integer 0. Text that only starts with a number, such as "1abc", gives false and 0.
const Reading readings[] = {
    {"absent", std::nullopt, false, 0},
    {"bool true", true, true, 1},
    {"bool false", false, false, 0},
    {"integer 0", qint64(0), false, 0},
    {"integer 2", qint64(2), true, 2},
    {"integer -1", qint64(-1), true, -1},
    {"real 0", 0.0, false, 0},
    {"real 0.5", 0.5, true, 0},
    {"real 1.9", 1.9, true, 1},
    {"real NaN", std::nan(""), true, 0},
    {"string true", u"true"_s, true, 0},
    {"string YES", u"YES"_s, true, 0},
    {"string TRUE padded", u" TRUE "_s, true, 0},
    {"string 1", u"1"_s, true, 1},
    {"string -3", u"-3"_s, true, -3},
    {"string 0", u"0"_s, false, 0},
    {"string false", u"false"_s, false, 0},
    {"string no", u"no"_s, false, 0},
    {"string empty", u""_s, false, 0},
    {"string 1abc", u"1abc"_s, false, 0},
    {"data", QByteArray("true"), false, 0},
};

TEST(PreferenceDatabase, ConvertsEveryStoredKindToBooleanAndInteger)
{
    for (const Reading &reading : readings) {
        SCOPED_TRACE(reading.name);
        InMemoryPreferenceDatabase database;
        if (reading.stored)
            database.seed(u"key"_s, *reading.stored);
        EXPECT_EQ(database.boolValue(u"key"), reading.boolean);
        EXPECT_EQ(database.integerValue(u"key"), reading.integer);
    }
}

TEST(PreferenceDatabase, TypedReadersAnswerOnlyForTheirKind)
{
    InMemoryPreferenceDatabase database;
    database.seed(u"text"_s, u"abc"_s);
    database.seed(u"bytes"_s, QByteArray("abc"));
    database.seed(u"number"_s, qint64(1));

    EXPECT_EQ(database.string(u"text"), u"abc"_s);
    // A value of another kind reads as nullopt, just like a missing key.
    EXPECT_EQ(database.string(u"bytes"), std::nullopt);
    EXPECT_EQ(database.string(u"number"), std::nullopt);
    EXPECT_EQ(database.data(u"bytes"), QByteArray("abc"));
    EXPECT_EQ(database.data(u"text"), std::nullopt);
    EXPECT_EQ(database.data(u"missing"), std::nullopt);
}

} // namespace

/*
 * Checks isServerRecordIdentifier against a table of accepted and refused texts, for its length
 * and for the kinds of character it takes. Length is counted in characters as a reader sees them,
 * not in UTF-16 units: "e" with a combining accent plus fourteen more is sixteen units but fifteen
 * characters, and is accepted.
 */
#include "Backend/ServerRecordIdentifier.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(ServerRecordIdentifierTest, ExactlyFifteenLowerCaseOrNumericCharacters)
{
    struct Case
    {
        const char *name;
        QString text;
        bool accepted;
    };
    // Apart from the 14, 16 and empty rows, each text has fifteen characters, so a refusal there
    // is down to the kind of character alone.
    const Case cases[] = {
        {"letters and digits", u"abc123def456ghi"_s, true},
        {"digits only", u"012345678901234"_s, true},
        {"14 characters", u"abc123def456gh"_s, false},
        {"16 characters", u"abc123def456ghij"_s, false},
        {"empty", u""_s, false},
        {"an upper-case letter", u"abc123Def456ghi"_s, false},
        {"a hyphen", u"abc123-ef456ghi"_s, false},
        {"a space", u"abc123 ef456ghi"_s, false},
        {"an underscore", u"abc123_ef456ghi"_s, false},
        // Unicode lower case and numbers count, as the platform's character properties say.
        {"accented lower case", u"\u00e9bc123def456ghi"_s, true},
        {"decomposed accent is one character", u"e\u0301bc123def456ghi"_s, true},
        {"decomposed accent on upper case", u"E\u0301bc123def456ghi"_s, false},
        {"Arabic-Indic digit", u"\u0663bc123def456ghi"_s, true},
        {"vulgar fraction", u"\u00bdbc123def456ghi"_s, true},
        {"Han numeral", u"\u4e94bc123def456ghi"_s, true},
        {"uncased Han letter", u"\u5b57bc123def456ghi"_s, false},
        {"title case", u"\u01c5bc123def456ghi"_s, false},
        {"emoji", u"\U0001F600bc123def456ghi"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isServerRecordIdentifier(c.text), c.accepted);
    }
}

} // namespace

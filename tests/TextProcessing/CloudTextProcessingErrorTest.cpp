/*
 * Checks how cloud processing errors map to localization keys, to the texts shown for them, and to
 * raw names and back. Both tests go through the full list of enum cases, so a case added to the
 * enum without a key here makes the first one fail.
 */
#include "TextProcessing/CloudTextProcessingError.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using E = CloudTextProcessingError;

TEST(CloudTextProcessingErrorTest, KeysAreOwnForCloudCasesAndByCaseNameOtherwise)
{
    // The first four have keys of their own in snake case. The others put the case name, as it is
    // spelled, after a shared prefix.
    const std::pair<E, QString> keys[] = {
        {E::missingAccount, u"error.cloud.missing_account"_s},
        {E::invalidResponse, u"error.cloud.invalid_response"_s},
        {E::emptyResponse, u"error.cloud.empty_response"_s},
        {E::timedOut, u"error.cloud.timeout"_s},
        {E::network, u"error.translation.network"_s},
        {E::unauthorized, u"error.translation.unauthorized"_s},
        {E::forbidden, u"error.translation.forbidden"_s},
        {E::modelUnavailable, u"error.translation.modelUnavailable"_s},
        {E::rateLimited, u"error.translation.rateLimited"_s},
        {E::quotaExceeded, u"error.translation.quotaExceeded"_s},
        {E::serviceUnavailable, u"error.translation.serviceUnavailable"_s},
        {E::refused, u"error.translation.refused"_s},
        {E::incompleteResponse, u"error.translation.incompleteResponse"_s},
        {E::inputTooLong, u"error.translation.inputTooLong"_s},
    };
    ASSERT_EQ(std::size(keys), allCases<E>().size());
    for (const auto &[error, key] : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(localizationKey(error), key);
        EXPECT_EQ(localizedDescription(error), L10n::string(key));
        // The description has to be real text and not the bare key.
        EXPECT_NE(localizedDescription(error), key);
    }
}

TEST(CloudTextProcessingErrorTest, ParsesExactlyTheCaseNames)
{
    for (const E error : allCases<E>())
        EXPECT_EQ(fromRawValue<E>(rawValue(error)), error);
    // The raw name is "timedOut" although the localization key ends in "timeout". Parsing is also
    // case-sensitive, so neither "timeout" nor "TimedOut" is accepted.
    EXPECT_EQ(rawValue(E::timedOut), u"timedOut"_s);
    EXPECT_EQ(fromRawValue<E>(u"timeout"), std::nullopt);
    EXPECT_EQ(fromRawValue<E>(u"TimedOut"), std::nullopt);
    EXPECT_EQ(fromRawValue<E>(u"missing_account"), std::nullopt);
}

} // namespace

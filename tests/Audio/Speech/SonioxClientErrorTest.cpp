/*
 * Checks how a Soniox client error becomes a localization key and then the text the user sees. The
 * expected text is looked up through L10n under the same key, so the checks hold whatever the
 * wording is. Connection errors differ: their own message is shown as it came.
 */
#include "Audio/Speech/SonioxClientError.h"
#include "Audio/Speech/RealtimeTranscriptionError.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(SonioxClientErrorTest, KeysByCase)
{
    // An empty request ID counts as none, so the last entry gets the rejected key and not the one
    // with an ID. Overflow and timeout share one key.
    const std::pair<SonioxClientError, QString> keys[] = {
        {SonioxClientError::notConnected(), u"error.soniox.not_connected"_s},
        {SonioxClientError::invalidResponse(), u"error.soniox.invalid_response"_s},
        {SonioxClientError::audioBufferExceeded(), u"error.soniox.timeout"_s},
        {SonioxClientError::timedOut(), u"error.soniox.timeout"_s},
        {SonioxClientError::server(u"t"_s, u"m"_s, u"abc"_s),
            u"error.soniox.server_with_request_id"_s},
        {SonioxClientError::server(u"t"_s, u"m"_s, std::nullopt), u"error.soniox.rejected"_s},
        {SonioxClientError::server(std::nullopt, u"m"_s, u""_s), u"error.soniox.rejected"_s},
    };
    for (const auto &[error, key] : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(localizationKey(error), key);
        // A key that came back as its own text would reach the user raw.
        EXPECT_NE(L10n::string(key), key);
    }
}

TEST(SonioxClientErrorTest, ServerTextNamesOnlyTheRequestID)
{
    const QString withID = localizedDescription(
        SonioxClientError::server(u"quota_type"_s, u"server says no"_s, u"abc"_s));
    EXPECT_TRUE(withID.contains(u"abc"_s));
    // A placeholder still in the text would mean that the ID was not put in.
    EXPECT_FALSE(withID.contains(u"%@"_s));
    // The type and message sent by the server stay out of the text.
    EXPECT_FALSE(withID.contains(u"quota_type"_s));
    EXPECT_FALSE(withID.contains(u"server says no"_s));

    const QString rejected = L10n::string(u"error.soniox.rejected");
    EXPECT_EQ(
        localizedDescription(SonioxClientError::server(u"t"_s, u"m"_s, std::nullopt)), rejected);
    EXPECT_EQ(localizedDescription(SonioxClientError::server(u"t"_s, u"m"_s, u""_s)), rejected);
}

TEST(SonioxClientErrorTest, OverflowAndTimeoutReadTheSame)
{
    EXPECT_EQ(localizedDescription(SonioxClientError::audioBufferExceeded()),
        localizedDescription(SonioxClientError::timedOut()));
}

TEST(SonioxClientErrorTest, ConnectionErrorsKeepTheirOwnText)
{
    const RealtimeTranscriptionError connection
        = RealtimeConnectionError {1, u"The remote host closed the connection"_s};
    EXPECT_EQ(localizedDescription(connection), u"The remote host closed the connection"_s);

    const RealtimeTranscriptionError client = SonioxClientError::notConnected();
    EXPECT_EQ(localizedDescription(client), L10n::string(u"error.soniox.not_connected"));
}

} // namespace

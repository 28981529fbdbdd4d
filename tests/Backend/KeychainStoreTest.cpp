#include "Backend/KeychainStore.h"

#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QString account = u"pocketbase-auth-token"_s;

QuilloBackendRuntimeConfiguration configurationWithService(const QString &service)
{
    QuilloBackendRuntimeConfiguration configuration
        = QuilloBackendRuntimeConfiguration::production();
    configuration.authKeychainService = service;
    return configuration;
}

// Compares tokens without printing them.
testing::AssertionResult sameToken(const QString &actual, const QString &expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the token differs (" << actual.size()
                                       << " UTF-16 units, " << expected.size() << " expected)";
}

class KeychainStoreTest : public testing::Test
{
protected:
    InMemorySecretStore secrets;
    KeychainStore store {secrets, QuilloBackendRuntimeConfiguration::production()};

    QByteArray storedBytes() const { return secrets.items().value({store.authService, account}); }
};

TEST_F(KeychainStoreTest, NamesTheItemAfterTheConfiguredServiceAndTheFixedAccount)
{
    EXPECT_EQ(store.authAccount, account);
    EXPECT_EQ(store.authService, u"app.quillo.mac.auth.production"_s);

    const KeychainStore overridden(secrets, configurationWithService(u"app.quillo.mac.auth.dev"_s));
    EXPECT_EQ(overridden.authService, u"app.quillo.mac.auth.dev"_s);
    EXPECT_EQ(overridden.authAccount, account);
}

TEST_F(KeychainStoreTest, WithoutAnItemNothingIsReadDeletingSucceedsAndNoAccountIsSignedIn)
{
    const auto read = store.readAuthToken();
    ASSERT_TRUE(read.hasValue());
    EXPECT_FALSE(read.value().has_value());

    EXPECT_EQ(store.deleteAuthToken(), std::nullopt);

    const auto required = store.requiredAuthToken();
    ASSERT_FALSE(required.hasValue());
    EXPECT_EQ(required.error(), RequiredAuthTokenError(QuilloCloudCredentialError::missingAccount));
}

TEST_F(KeychainStoreTest, SavingCreatesOneItemAndASecondSaveReplacesItsBytes)
{
    ASSERT_EQ(store.saveAuthToken(u"first"_s), std::nullopt);
    ASSERT_EQ(secrets.items().size(), 1);
    EXPECT_EQ(storedBytes(), QByteArray("first"));

    ASSERT_EQ(store.saveAuthToken(u"second"_s), std::nullopt);
    EXPECT_EQ(secrets.items().size(), 1);
    EXPECT_EQ(storedBytes(), QByteArray("second"));

    ASSERT_EQ(store.deleteAuthToken(), std::nullopt);
    EXPECT_TRUE(secrets.items().isEmpty());
}

TEST_F(KeychainStoreTest, TokensRoundTripByteForByteAndOnlyBlankOnesMeanNoAccount)
{
    struct Case
    {
        const char *label;
        QString token;
        QByteArray bytes; // the UTF-8 bytes, nothing added
        bool blank;
    };
    const Case cases[] = {
        {"plain", u"abc"_s, "abc", false},
        {"leading spaces, trailing newline", u"  abc\n"_s, "  abc\n", false},
        {"non-ASCII", u"é✓"_s, "\xC3\xA9\xE2\x9C\x93", false},
        {"byte-order mark kept", u"\uFEFFabc"_s,
            "\xEF\xBB\xBF"
            "abc",
            false},
        {"zero-width space is not white space", u"\u200B"_s, "\xE2\x80\x8B", false},
        {"empty", QString(), QByteArray(), true},
        {"spaces, tabs and newlines", u" \t\r\n "_s, " \t\r\n ", true},
        {"Unicode spaces and separators", u"\u00A0\u3000\u2028\u0085"_s,
            "\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\xC2\x85", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(store.saveAuthToken(c.token), std::nullopt);
        EXPECT_EQ(storedBytes(), c.bytes);

        const auto read = store.readAuthToken();
        ASSERT_TRUE(read.hasValue());
        ASSERT_TRUE(read.value().has_value());
        EXPECT_TRUE(sameToken(*read.value(), c.token));

        const auto required = store.requiredAuthToken();
        if (c.blank) {
            ASSERT_FALSE(required.hasValue());
            EXPECT_EQ(required.error(),
                RequiredAuthTokenError(QuilloCloudCredentialError::missingAccount));
        } else {
            ASSERT_TRUE(required.hasValue());
            EXPECT_TRUE(sameToken(required.value(), c.token));
        }
    }
}

TEST_F(KeychainStoreTest, AValueThatIsNotUtf8IsInvalidDataAndStaysStored)
{
    const QByteArray values[]
        = {"\xFF\xFE", "abc\xC3", "\xED\xA0\x80" /* a surrogate */, "\xC0\xAF" /* overlong */};
    for (const QByteArray &value : values) {
        SCOPED_TRACE(value.toHex().toStdString());
        secrets.seed(store.authService, account, value);

        const auto read = store.readAuthToken();
        ASSERT_FALSE(read.hasValue());
        EXPECT_EQ(read.error(), KeychainStoreError::invalidData());

        const auto required = store.requiredAuthToken();
        ASSERT_FALSE(required.hasValue());
        EXPECT_EQ(required.error(), RequiredAuthTokenError(KeychainStoreError::invalidData()));

        EXPECT_EQ(storedBytes(), value);
    }
}

TEST_F(KeychainStoreTest, EveryStoreFailureIsAnUnexpectedStatusWithItsCode)
{
    struct Case
    {
        const char *label;
        SecretStoreStatus status;
        qint32 code;
    };
    const Case cases[] = {
        {"locked", SecretStoreStatus::locked, -25308},
        {"service unavailable", SecretStoreStatus::serviceUnavailable, -25291},
        {"failed", SecretStoreStatus::failed, -2070},
        {"not responding", SecretStoreStatus::notResponding, -25309},
        {"program missing", SecretStoreStatus::programMissing, -25294},
    };
    secrets.seed(store.authService, account, "kept");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const KeychainStoreError expected = KeychainStoreError::unexpectedStatus(c.code);

        secrets.setReadFailure(c.status);
        const auto read = store.readAuthToken();
        ASSERT_FALSE(read.hasValue());
        EXPECT_EQ(read.error(), expected);
        const auto required = store.requiredAuthToken();
        ASSERT_FALSE(required.hasValue());
        EXPECT_EQ(required.error(), RequiredAuthTokenError(expected));
        secrets.setReadFailure(std::nullopt);

        secrets.setWriteFailure(c.status);
        EXPECT_EQ(store.saveAuthToken(u"new"_s), expected);
        secrets.setWriteFailure(std::nullopt);

        secrets.setRemoveFailure(c.status);
        EXPECT_EQ(store.deleteAuthToken(), expected);
        secrets.setRemoveFailure(std::nullopt);

        EXPECT_EQ(storedBytes(), QByteArray("kept"));
    }
}

TEST_F(KeychainStoreTest, AWriteReportingNoItemIsAFailureToo)
{
    secrets.setWriteFailure(SecretStoreStatus::itemNotFound);
    EXPECT_EQ(store.saveAuthToken(u"token"_s), KeychainStoreError::unexpectedStatus(-25300));
}

TEST_F(KeychainStoreTest, StoresWithDifferentServicesKeepSeparateItems)
{
    KeychainStore other(secrets, configurationWithService(u"app.quillo.mac.auth.other"_s));
    ASSERT_EQ(store.saveAuthToken(u"production token"_s), std::nullopt);

    const auto unseen = other.readAuthToken();
    ASSERT_TRUE(unseen.hasValue());
    EXPECT_FALSE(unseen.value().has_value());

    ASSERT_EQ(other.saveAuthToken(u"other token"_s), std::nullopt);
    ASSERT_EQ(other.deleteAuthToken(), std::nullopt);

    const auto read = store.readAuthToken();
    ASSERT_TRUE(read.hasValue() && read.value().has_value());
    EXPECT_TRUE(sameToken(*read.value(), u"production token"_s));
}

class KeychainStoreErrorTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.isValid());
        resources.writeTable(u"en"_s,
            {{u"error.keychain.status"_s, u"Keyring: %@"_s},
                {u"error.keychain.status.locked"_s, u"locked"_s},
                {u"error.keychain.status.service_unavailable"_s, u"no service"_s},
                {u"error.keychain.status.not_responding"_s, u"no answer"_s},
                {u"error.keychain.status.program_missing"_s, u"no helper"_s},
                {u"error.keychain.unknown"_s, u"unknown"_s},
                {u"error.keychain.invalid_data"_s, u"unreadable"_s},
                {u"account.error.required"_s, u"sign in"_s}});
        L10n::setResourceDirectory(resources.path());
        L10n::setInterfaceLanguage(InterfaceLanguage::english);
    }

    TemporaryResourceFolder resources;
};

TEST_F(KeychainStoreErrorTest, DescriptionsNameTheStoresMessageNeverTheNumber)
{
    using Error = KeychainStoreError;
    EXPECT_EQ(localizationKey(Error::invalidData()), u"error.keychain.invalid_data"_s);
    EXPECT_EQ(localizationKey(Error::unexpectedStatus(-25308)), u"error.keychain.status"_s);

    EXPECT_EQ(localizedDescription(Error::invalidData()), u"unreadable"_s);
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(-25308)), u"Keyring: locked"_s);
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(-25291)), u"Keyring: no service"_s);
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(-25309)), u"Keyring: no answer"_s);
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(-25294)), u"Keyring: no helper"_s);
    // Numbers the store never reports have no message of their own.
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(-1)), u"Keyring: unknown"_s);
    EXPECT_EQ(localizedDescription(Error::unexpectedStatus(0)), u"Keyring: unknown"_s);

    EXPECT_EQ(
        localizationKey(QuilloCloudCredentialError::missingAccount), u"account.error.required"_s);
    EXPECT_EQ(localizedDescription(QuilloCloudCredentialError::missingAccount), u"sign in"_s);
}

} // namespace

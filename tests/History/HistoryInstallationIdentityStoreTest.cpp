/*
 * Pins how an account's installation identifier is made, kept and read back, using an in-memory
 * secret store. Each test lays an identity store over its own secrets and compares what
 * installationID returns with the raw items underneath, so both the answer and the write are
 * checked. Bad values are seeded and failures injected straight into the secrets, past the
 * identity store.
 */
#include "History/HistoryInstallationIdentityStore.h"

#include "Fakes/InMemorySecretStore.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QString service = u"app.quillo.auth.history-installation"_s;

TEST(HistoryInstallationIdentityStoreTest, MakesOneIdentifierPerAccountAndKeepsIt)
{
    InMemorySecretStore secrets;
    HistoryInstallationIdentityStore store(secrets, service);
    const auto first = store.installationID(u"abc"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value().size(), 36);
    EXPECT_EQ(first.value(), first.value().toLower());
    EXPECT_FALSE(QUuid::fromString(first.value()).isNull());
    EXPECT_EQ(secrets.items().value({service, u"installation-abc"_s}), first.value().toUtf8());
    EXPECT_EQ(store.installationID(u"abc"_s).value(), first.value());
    EXPECT_NE(store.installationID(u"other"_s).value(), first.value());
    // Same secrets and same account under another service name: the identifier belongs to the
    // pair, not to the account alone.
    HistoryInstallationIdentityStore elsewhere(secrets, service + u".b"_s);
    EXPECT_NE(elsewhere.installationID(u"abc"_s).value(), first.value());

    // With the item gone the next call has to make a new identifier, so the store object may not
    // answer from a copy in memory.
    secrets.remove(service, u"installation-abc"_s);
    EXPECT_NE(store.installationID(u"abc"_s).value(), first.value());
}

TEST(HistoryInstallationIdentityStoreTest, ReturnsAStoredValueAsItIs)
{
    InMemorySecretStore secrets;
    HistoryInstallationIdentityStore store(secrets, service);
    secrets.seed(service, u"installation-abc"_s, "ABC");
    EXPECT_EQ(store.installationID(u"abc"_s).value(), u"ABC"_s);

    // A value that cannot serve, such as bytes that are not UTF-8, gives status 0 and stays in
    // place; it is not replaced by a fresh identifier.
    const struct
    {
        QByteArray value;
    } unusable[] = {{""}, {"\xFF\xFE"}};
    for (const auto &[value] : unusable) {
        secrets.seed(service, u"installation-bad"_s, value);
        const auto read = store.installationID(u"bad"_s);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), KeychainStoreError::unexpectedStatus(0));
        EXPECT_EQ(secrets.items().value({service, u"installation-bad"_s}), value);
    }
}

TEST(HistoryInstallationIdentityStoreTest, PassesKeychainFailuresOn)
{
    InMemorySecretStore secrets;
    HistoryInstallationIdentityStore store(secrets, service);
    secrets.setReadFailure(SecretStoreStatus::locked);
    EXPECT_EQ(store.installationID(u"abc"_s).error(),
        KeychainStoreError::unexpectedStatus(statusCode(SecretStoreStatus::locked)));
    secrets.setReadFailure(std::nullopt);
    secrets.setWriteFailure(SecretStoreStatus::serviceUnavailable);
    EXPECT_EQ(store.installationID(u"abc"_s).error(),
        KeychainStoreError::unexpectedStatus(statusCode(SecretStoreStatus::serviceUnavailable)));
    // Covers the failed read too: writes still worked then, so taking the failure for a missing
    // item would have left an identifier here.
    EXPECT_TRUE(secrets.items().isEmpty());
}

} // namespace

#pragma once

#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/DevelopmentBackendEnvironment.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/SecretServiceStore.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace Quillo {

// The program on the headless desktop against a development backend, its session token under a
// keyring service of the suite's own. Afterwards the token and the user's preferences file are
// gone again. A suite's SetUp() calls this one first and returns when the test is skipped.
class DevelopmentBackendDesktopFixture : public testing::Test
{
protected:
    explicit DevelopmentBackendDesktopFixture(QByteArray keychainService)
        : keychainService(std::move(keychainService))
    { }

    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        environment.emplace(backend, keychainService);
    }

    void TearDown() override
    {
        if (environment) {
            (void)keychain().deleteAuthToken();
            QFile::remove(JsonPreferenceFile::defaultPath());
        }
        environment.reset();
    }

    // Under the suite's keyring service while the environment points there.
    KeychainStore keychain() { return {secrets, QuilloBackendRuntimeConfiguration::current()}; }

    DevelopmentBackend backend;
    SecretServiceStore secrets;

private:
    QByteArray keychainService;
    std::optional<DevelopmentBackendEnvironment> environment;
};

} // namespace Quillo

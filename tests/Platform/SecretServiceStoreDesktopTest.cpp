/*
 * Exercises SecretServiceStore, and KeychainStore on top of it, against the Secret Service of a
 * desktop session. Tests that reach the keyring use a service name made from a new UUID, and
 * secret-tool acts as the second program that seeds items or confirms what the store wrote.
 * Failures are produced by shell scripts put in place of the keychain program, by a bus address
 * that leads nowhere, and by a locked collection built over D-Bus whose unlock prompt is dismissed
 * with simulated key presses. The session therefore needs a bus, gnome-keyring, secret-tool and an
 * X display with XTest.
 */
#include "Platform/Linux/SecretServiceStore.h"

#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Support/LoadableModule.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include <gio/gio.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Must match the account KeychainStore uses, because tests seed and look up its item under this
// name from outside.
const QString tokenAccount = u"pocketbase-auth-token"_s;

// Each test works on a service of its own, in the one keyring of the headless session.
QString uniqueService()
{
    return u"app.quillo.mac.auth.test-"_s + QUuid::createUuid().toString(QUuid::Id128);
}

// Production settings with just the service replaced, so KeychainStore and direct calls given the
// same service reach the same item.
QuilloBackendRuntimeConfiguration configurationWithService(const QString &service)
{
    QuilloBackendRuntimeConfiguration configuration
        = QuilloBackendRuntimeConfiguration::production();
    configuration.authKeychainService = service;
    return configuration;
}

struct ToolResult
{
    // Stays -1 when the tool could not be started, so a check for exit code 0 fails instead of
    // accepting the empty output.
    int exitCode = -1;
    QByteArray output;
};

// Runs secret-tool; its output may hold a secret, so it is returned, never printed.
ToolResult secretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(u"secret-tool"_s, arguments);
    if (!process.waitForStarted(hangLimitMsecs))
        return {};
    process.write(input);
    // Ends the tool's input: "store" reads the secret from standard input up to its end and would
    // otherwise keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(hangLimitMsecs);
    return {process.exitCode(), process.readAllStandardOutput()};
}

// Items with that service, locked or not, as secret-tool counts them.
int itemCount(const QString &service)
{
    QProcess process;
    // With the streams merged, an item's header line is counted whichever of the two it is printed
    // on.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"secret-tool"_s, {u"search"_s, u"--all"_s, u"service"_s, service});
    process.waitForFinished(hangLimitMsecs);
    int count = 0;
    for (const QByteArray &line : process.readAll().split('\n')) {
        // The tool starts each item it finds with a bracketed line, such as [/12], followed by
        // lines like "label = x". No match prints no such line and gives 0.
        if (line.startsWith('['))
            ++count;
    }
    return count;
}

// Use this instead of EXPECT_EQ for secrets: EXPECT_EQ prints both values when they differ, while
// this message gives just their sizes.
testing::AssertionResult sameSecret(const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "the secret differs (" << actual.size() << " bytes, " << expected.size() << " expected)";
}

TEST(SecretServiceStoreDesktopTest, AnAbsentItemReadsAsNothingAndDeletesWithoutError)
{
    const QString service = uniqueService();
    SecretServiceStore secrets;
    const auto read = secrets.read(service, tokenAccount);
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error(), SecretStoreStatus::itemNotFound);
    EXPECT_EQ(secrets.remove(service, tokenAccount), SecretStoreStatus::itemNotFound);

    // The same absence one layer up: KeychainStore turns itemNotFound into a successful read of no
    // token and a successful delete. requiredAuthToken is the call that makes it an error.
    KeychainStore store(secrets, configurationWithService(service));
    const auto token = store.readAuthToken();
    ASSERT_TRUE(token.hasValue());
    EXPECT_FALSE(token.value().has_value());
    EXPECT_EQ(store.deleteAuthToken(), std::nullopt);
    const auto required = store.requiredAuthToken();
    ASSERT_FALSE(required.hasValue());
    EXPECT_EQ(required.error(), RequiredAuthTokenError(QuilloCloudCredentialError::missingAccount));
}

TEST(SecretServiceStoreDesktopTest, TokensAreStoredByteForByteInOneItemUpdatedInPlace)
{
    const QString service = uniqueService();
    SecretServiceStore secrets;
    KeychainStore store(secrets, configurationWithService(service));
    const QStringList lookup {u"lookup"_s, u"service"_s, service, u"account"_s, tokenAccount};

    // The first token has outer spaces and a newline, which trimming would lose; the second has
    // multi-byte characters. Saving the second over the first also exercises replacement.
    const QString tokens[] = {u"  abc\n"_s, u"é✓"_s};
    for (const QString &token : tokens) {
        ASSERT_EQ(store.saveAuthToken(token), std::nullopt);

        const auto read = store.readAuthToken();
        ASSERT_TRUE(read.hasValue());
        ASSERT_TRUE(read.value().has_value());
        EXPECT_TRUE(sameSecret(read.value()->toUtf8(), token.toUtf8()));

        const ToolResult outside = secretTool(lookup);
        EXPECT_EQ(outside.exitCode, 0);
        EXPECT_TRUE(sameSecret(outside.output, token.toUtf8()));

        // Still 1 on the second pass; a save that added an item rather than replacing the old one
        // would give 2.
        EXPECT_EQ(itemCount(service), 1);
    }

    ASSERT_EQ(store.deleteAuthToken(), std::nullopt);
    EXPECT_EQ(itemCount(service), 0);
    const auto gone = store.readAuthToken();
    ASSERT_TRUE(gone.hasValue());
    EXPECT_FALSE(gone.value().has_value());
}

TEST(SecretServiceStoreDesktopTest, BlankTokensAreStoredButMeanNoAccount)
{
    const QString service = uniqueService();
    SecretServiceStore secrets;
    KeychainStore store(secrets, configurationWithService(service));
    ASSERT_EQ(store.saveAuthToken(u" \n\t"_s), std::nullopt);

    const auto read = store.readAuthToken();
    ASSERT_TRUE(read.hasValue() && read.value().has_value());
    EXPECT_TRUE(sameSecret(read.value()->toUtf8(), " \n\t"));
    // Blankness is judged here and not on saving or reading, which keep the whitespace as it is.
    const auto required = store.requiredAuthToken();
    ASSERT_FALSE(required.hasValue());
    EXPECT_EQ(required.error(), RequiredAuthTokenError(QuilloCloudCredentialError::missingAccount));
    EXPECT_EQ(store.deleteAuthToken(), std::nullopt);
}

TEST(SecretServiceStoreDesktopTest, AnItemSeededBySecretToolIsFoundAndUpdatedInPlace)
{
    const QString service = uniqueService();
    // The secret goes in on standard input, not as an argument. The tool is given just the service
    // and account attributes, so the store must be able to find an item by those two.
    ASSERT_EQ(secretTool({u"store"_s, u"--label=seeded"_s, u"service"_s, service, u"account"_s,
                             tokenAccount},
                  "seeded-token")
                  .exitCode,
        0);
    SecretServiceStore secrets;
    KeychainStore store(secrets, configurationWithService(service));

    const auto required = store.requiredAuthToken();
    ASSERT_TRUE(required.hasValue());
    EXPECT_TRUE(sameSecret(required.value().toUtf8(), "seeded-token"));

    ASSERT_EQ(store.saveAuthToken(u"replaced-token"_s), std::nullopt);
    EXPECT_EQ(itemCount(service), 1);
    const ToolResult outside
        = secretTool({u"lookup"_s, u"service"_s, service, u"account"_s, tokenAccount});
    EXPECT_TRUE(sameSecret(outside.output, "replaced-token"));
    EXPECT_EQ(store.deleteAuthToken(), std::nullopt);
}

TEST(SecretServiceStoreDesktopTest, BytesThatAreNotUtf8ReadBackAndMakeTheTokenInvalidData)
{
    const QString service = uniqueService();
    SecretServiceStore secrets;
    // The literal is split because "\x00en" would take the e as another hex digit. The explicit
    // length keeps the bytes after the embedded zero: 3 for "tok", 1 for FF, 1 for 00 and 2 for
    // "en" make 7.
    const QByteArray bytes("tok\xFF\x00"
                           "en",
        7);
    ASSERT_EQ(secrets.write(service, tokenAccount, bytes), SecretStoreStatus::success);

    const auto read = secrets.read(service, tokenAccount);
    ASSERT_TRUE(read.hasValue());
    EXPECT_TRUE(sameSecret(read.value(), bytes));

    // SecretServiceStore handles raw bytes, but KeychainStore must decode them as UTF-8, where the
    // byte FF can never occur. The failed decoding leaves the item in place, as the count below
    // shows.
    KeychainStore store(secrets, configurationWithService(service));
    const auto token = store.readAuthToken();
    ASSERT_FALSE(token.hasValue());
    EXPECT_EQ(token.error(), KeychainStoreError::invalidData());
    EXPECT_EQ(itemCount(service), 1);
    EXPECT_EQ(secrets.remove(service, tokenAccount), SecretStoreStatus::success);
}

// What a read learnt answers the next reads without starting the keychain program again, until
// the Secret Service announces a change: this store's own, or another program's, which the store
// learns with the event loop.
TEST(SecretServiceStoreDesktopTest, ReadsAreAnsweredFromMemoryUntilTheServiceChanges)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program
        = LoadableModule::installedPaths(QStringLiteral(QUILLO_KEYCHAIN_PROGRAM_NAME)).front();
    ASSERT_TRUE(QFile::exists(program));
    const QString counting = folder.filePath(u"counting"_s);
    QFile script(counting);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The wrapper appends one line to a file beside itself, then uses exec so that the real
    // program takes over the same process and inherits the store's descriptors. The number of
    // lines is the number of starts.
    script.write("#!/bin/sh\necho started >>\"$0.started\"\nexec '" + program.toUtf8() + "'\n");
    // Linux refuses to execute a file that is still open for writing, so the script is closed
    // before it is used. Its permissions need read as well as execute, because the shell has to
    // read it.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    const auto starts = [&] {
        QFile started(counting + u".started"_s);
        // The file does not exist until the first start, which counts as 0.
        return started.open(QIODevice::ReadOnly) ? started.readAll().count('\n') : 0;
    };

    const QString service = uniqueService();
    const QStringList item {u"service"_s, service, u"account"_s, tokenAccount};
    SecretServiceStore secrets({counting});
    // The bytes read, or "absent".
    const auto read = [&] {
        const auto answer = secrets.read(service, tokenAccount);
        if (!answer && answer.error() == SecretStoreStatus::itemNotFound)
            return QByteArray("absent");
        return answer ? answer.value() : QByteArray("failed");
    };
    // Every announcement of the service's before now has been taken: the service answers after
    // sending them, and the bus keeps their order.
    const auto takeAnnouncements = [] {
        const QDBusMessage ping = QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s,
            u"/org/freedesktop/secrets"_s, u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
        EXPECT_EQ(QDBusConnection::sessionBus().call(ping).type(), QDBusMessage::ReplyMessage);
        // The reply to the ping proves that the announcements have reached this process; running
        // the event loop then delivers them to the store.
        processPendingEvents();
    };
    const auto store = [&](const QByteArray &secret) {
        ASSERT_EQ(secretTool(QStringList {u"store"_s, u"--label=x"_s} + item, secret).exitCode, 0);
    };
    // The order matters, since each step changes what the one before it left: the item goes from
    // absent to "first", "second", "third" and back to absent.
    const struct
    {
        const char *name;
        std::function<void()> change;
        QByteArray expected;
    } steps[] = {
        {"stored by another program", [&] { store("first"); }, "first"},
        {"replaced by this store",
            [&] {
                ASSERT_EQ(
                    secrets.write(service, tokenAccount, "second"), SecretStoreStatus::success);
            },
            "second"},
        {"replaced by another program", [&] { store("third"); }, "third"},
        {"deleted by another program",
            [&] { ASSERT_EQ(secretTool(QStringList {u"clear"_s} + item).exitCode, 0); }, "absent"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        takeAnnouncements();
        // Counted after the change, so that starts made by this store's own write are left out.
        const qsizetype startsBefore = starts();
        for (int again = 0; again < 3; ++again)
            EXPECT_EQ(read(), step.expected);
        // A difference of 0 would mean that an answer from before the change was still in use, and
        // 3 that nothing was remembered between reads. The last step shows that absence is
        // remembered too.
        EXPECT_EQ(starts() - startsBefore, 1) << "the program starts for the first read only";
    }
}

// A collection of the test's own, made and locked through the Secret Service: locking the
// session's login keyring could not be undone, since its password is not known here.
class LockedCollection
{
public:
    // Opens a session, creates a collection, puts one item in it and locks it, in that order,
    // because each call needs the path or the content the earlier ones made. A failed call returns
    // early and leaves ready false, so callers must check isReady() before relying on the lock.
    LockedCollection(const QString &service, const QString &account)
    {
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus)
            return;
        // A "plain" session transfers secrets without encryption, so the values below can be sent
        // as they are.
        GVariant *opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
        if (!opened)
            return;
        const gchar *session = nullptr;
        g_variant_get(opened, "(v&o)", nullptr, &session);
        // The & in the format makes g_variant_get lend a pointer into the reply, so the path is
        // copied before the reply is released. The collection path below is handled the same way.
        const QByteArray sessionPath(session);
        g_variant_unref(opened);

        // gnome-keyring's own way to make a keyring with a known password, without a prompt.
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
            g_variant_new_string("Quillo test keyring"));
        GVariant *created = call("/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "CreateWithMasterPassword",
            g_variant_new("(a{sv}@(oayays))", &properties, secretValue(sessionPath, "password")));
        if (!created)
            return;
        const gchar *collectionPath = nullptr;
        g_variant_get(created, "(&o)", &collectionPath);
        // Stored before the remaining steps, so the destructor deletes the collection even when
        // one of those fails.
        collection = collectionPath;
        g_variant_unref(created);

        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        // The same two attributes the store searches by; without them its read would report the
        // item as absent, not locked.
        g_variant_builder_add(&attributes, "{ss}", "service", service.toUtf8().constData());
        g_variant_builder_add(&attributes, "{ss}", "account", account.toUtf8().constData());
        GVariantBuilder itemProperties;
        g_variant_builder_init(&itemProperties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&itemProperties, "{sv}", "org.freedesktop.Secret.Item.Label",
            g_variant_new_string("locked item"));
        g_variant_builder_add(&itemProperties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
            g_variant_builder_end(&attributes));
        // The item must be created while the collection is still unlocked. The final TRUE asks to
        // replace an item with the same attributes.
        GVariant *item
            = call(collection.constData(), "org.freedesktop.Secret.Collection", "CreateItem",
                g_variant_new("(a{sv}@(oayays)b)", &itemProperties,
                    secretValue(sessionPath, "locked-token"), TRUE));
        if (!item)
            return;
        g_variant_unref(item);

        // The ^ao format reads a null-terminated array of strings as object paths, hence the
        // closing nullptr.
        const char *toLock[] = {collection.constData(), nullptr};
        GVariant *locked = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "Lock", g_variant_new("(^ao)", toLock));
        if (!locked)
            return;
        g_variant_unref(locked);
        ready = true;
    }

    ~LockedCollection()
    {
        // The path is set only after the bus was obtained, so the call has a connection to use.
        // The bus reference is given up last because the deletion needs it.
        if (!collection.isEmpty()) {
            if (GVariant *deleted = call(
                    collection.constData(), "org.freedesktop.Secret.Collection", "Delete", nullptr))
                g_variant_unref(deleted);
        }
        if (bus)
            g_object_unref(bus);
    }

    bool isReady() const { return ready; }

private:
    // Builds the Secret Service's secret structure: session path, parameters, value and content
    // type. The parameters are an empty byte array because a plain session has none. The result is
    // a floating reference, which the g_variant_new call it is passed to takes over.
    static GVariant *secretValue(const QByteArray &session, const QByteArray &value)
    {
        return g_variant_new("(o@ay@ays)", session.constData(),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.constData(), value.size(), 1),
            "text/plain");
    }

    // Blocks for up to the default timeout, which -1 selects. The error details are dropped and
    // any failure comes back as null; otherwise the caller owns the reply and must unref it.
    // Floating arguments are consumed by the call, and null stands for no arguments.
    GVariant *call(const char *path, const char *interface, const char *method, GVariant *arguments)
    {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method,
            arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }

    GDBusConnection *bus = nullptr;
    QByteArray collection;
    bool ready = false;
};

// Presses Escape through XTest; the unlock prompt holds the keyboard while it is shown.
class EscapeKey
{
public:
    // XOpenDisplay gives null when no X server can be reached. press() does not check for that, so
    // isAvailable() has to be asked first.
    EscapeKey() : display(XOpenDisplay(nullptr)) { }
    ~EscapeKey()
    {
        if (display)
            XCloseDisplay(display);
    }

    bool isAvailable() const { return display; }

    void press()
    {
        const KeyCode key = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        // Xlib buffers requests. XSync sends the key's press and release and waits until the
        // server has processed them.
        XSync(display, False);
    }

private:
    Display *display;
};

TEST(SecretServiceStoreDesktopTest, ALockedItemIsReportedLockedNotAbsent)
{
    const QString service = uniqueService();
    LockedCollection keyring(service, tokenAccount);
    ASSERT_TRUE(keyring.isReady());
    SecretServiceStore secrets;
    EscapeKey escape;
    // Checked before the read starts: leaving the test later would block in the future's
    // destructor until the read had ended.
    ASSERT_TRUE(escape.isAvailable());

    // Reading asks to unlock and waits for the prompt's answer: off this thread, as in the
    // program. The user closes the unlock prompt with Escape.
    std::future<Result<QByteArray, SecretStoreStatus>> read
        = std::async(std::launch::async, [&] { return secrets.read(service, tokenAccount); });
    const QDeadlineTimer deadline(hangLimit);
    // The prompt appears at some unknown moment after the read starts, and an Escape sent before
    // that is lost, so the key is pressed again every 100 ms until the read returns.
    while (read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // The read cannot be abandoned: waiting for it would hang the test for good.
        if (deadline.hasExpired())
            qFatal("the unlock prompt was never answered");
        escape.press();
    }
    const auto result = read.get();
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), SecretStoreStatus::locked);

    KeychainStore store(secrets, configurationWithService(service));
    // Deleting never prompts; the locked item stays and says so.
    EXPECT_EQ(store.deleteAuthToken(), KeychainStoreError::unexpectedStatus(-25308));
    EXPECT_EQ(itemCount(service), 1);
}

// The child sets the bus address before its first use of the store, then tries read, write and
// remove. Its verdict travels back as the exit code, 0 when all three report serviceUnavailable
// and 1 otherwise.
TEST(SecretServiceStoreDesktopTest, WithoutASessionBusTheServiceIsUnavailable)
{
    // The threadsafe style runs the test program afresh for the child instead of continuing from a
    // plain fork, which would inherit this process's state, including a session connection made by
    // an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process of its own: the session connection, once made, is kept for the process.
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillo-test-bus");
            const QString service = uniqueService();
            SecretServiceStore secrets;
            const auto read = secrets.read(service, tokenAccount);
            const bool unavailable = !read.hasValue()
                && read.error() == SecretStoreStatus::serviceUnavailable
                && secrets.write(service, tokenAccount, "token")
                    == SecretStoreStatus::serviceUnavailable
                && secrets.remove(service, tokenAccount) == SecretStoreStatus::serviceUnavailable;
            std::_Exit(unavailable ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The keychain program stands in for libsecret: however it fails, the store reports it and never
// takes a partial answer for a secret. A program that does not answer and exit within the store's
// limit (a keyring waiting on an unlock prompt, a hung service) is ended, and the call reports that
// the keyring did not answer.
TEST(SecretServiceStoreDesktopTest, AKeychainProgramThatIsMissingFailsOrHangsIsReportedAsSuch)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Descriptor 0 carries the request and the answer both ways, so the scripts answer with
    // "printf s >&0". In the case that never exits, cat first reads the request to its end, and
    // "<&-" closes the descriptor before sleep: the answer is then complete while the process
    // lives on.
    const struct
    {
        const char *name;
        QByteArray script; // empty: no such program
        SecretStoreStatus expected;
        // The store's limit: the default, or a short one for the programs that never end.
        std::chrono::milliseconds answerLimit = SecretServiceStore::defaultAnswerLimit;
    } cases[] = {
        {"missing", {}, SecretStoreStatus::programMissing},
        {"never answers", "#!/bin/sh\nexec sleep 600\n", SecretStoreStatus::notResponding,
            std::chrono::milliseconds(300)},
        {"answers, then never exits", "#!/bin/sh\ncat >/dev/null\nprintf s >&0\nexec sleep 600 <&-\n",
            SecretStoreStatus::notResponding, std::chrono::milliseconds(300)},
        {"exits without answering", "#!/bin/sh\nexit 1\n", SecretStoreStatus::failed},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", SecretStoreStatus::failed},
        {"answers success, then fails", "#!/bin/sh\nprintf s >&0\nexit 1\n",
            SecretStoreStatus::failed},
    };
    const QString service = uniqueService();
    for (const auto &failure : cases) {
        SCOPED_TRACE(failure.name);
        const QString path = folder.filePath(QString::fromUtf8(failure.name));
        // With no script nothing is written, so the path names a file that does not exist.
        if (!failure.script.isEmpty()) {
            QFile program(path);
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write(failure.script);
            program.close();
            ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        SecretServiceStore secrets({path}, failure.answerLimit);
        const auto read = secrets.read(service, tokenAccount);
        ASSERT_FALSE(read.hasValue());
        EXPECT_EQ(read.error(), failure.expected);
        EXPECT_EQ(secrets.write(service, tokenAccount, "token"), failure.expected);
        EXPECT_EQ(secrets.remove(service, tokenAccount), failure.expected);

        // KeychainStore must pass the failure on with its status code. Reporting no token instead
        // would make a broken keyring look like a missing account.
        KeychainStore store(secrets, configurationWithService(service));
        const auto token = store.readAuthToken();
        ASSERT_FALSE(token.hasValue());
        EXPECT_EQ(
            token.error(), KeychainStoreError::unexpectedStatus(statusCode(failure.expected)));
    }
    // The scripts never touch the keyring, so the writes attempted above must have left nothing
    // there.
    EXPECT_EQ(itemCount(service), 0);
}

// A quit ends the keyring's waits: a call waiting on a keychain program that hangs (before its
// answer, or after it without exiting) ends at once as not answered, well before its limit, and
// later calls fail without starting the program.
TEST(SecretServiceStoreDesktopTest, EndingTheWaitsEndsAHungCallAndEveryLaterOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each script records its start just before it hangs. In the second case the answer has
    // already been sent by then, so the waits are ended while the store has yet to see the program
    // exit.
    const struct
    {
        const char *name;
        QByteArray script;
    } hangs[] = {
        {"never answers", "#!/bin/sh\necho started >>\"$0.started\"\nexec sleep 600\n"},
        {"answers, then never exits",
            "#!/bin/sh\ncat >/dev/null\nprintf s >&0\necho started >>\"$0.started\"\n"
            "exec sleep 600 <&-\n"},
    };
    for (const auto &hang : hangs) {
        SCOPED_TRACE(hang.name);
        const QString path = folder.filePath(QString::fromUtf8(hang.name));
        QFile program(path);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(hang.script);
        program.close();
        ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        QFile started(path + u".started"_s);
        const auto log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink logSink(log);
        // A limit no test reaches: only the end of the waits ends the call.
        SecretServiceStore secrets({path}, hangLimit);

        // The read blocks its thread, so it runs on another one and leaves this thread free to end
        // the waits.
        auto read = std::async(std::launch::async, [&] { return secrets.read(u"s"_s, u"a"_s); });
        // The size is 0 while the file does not exist, so this waits for the script's line. Ending
        // the waits earlier could make the read fail before it had started the program, which
        // would not test a hung call.
        ASSERT_TRUE(processEventsUntil([&] { return started.size() > 0; }));
        secrets.stopWaiting();
        const auto answer = read.get();
        ASSERT_FALSE(answer.hasValue());
        EXPECT_EQ(answer.error(), SecretStoreStatus::notResponding);
        EXPECT_EQ(secrets.write(u"s"_s, u"a"_s, "token"), SecretStoreStatus::notResponding);
        EXPECT_EQ(secrets.remove(u"s"_s, u"a"_s), SecretStoreStatus::notResponding);

        ASSERT_TRUE(started.open(QIODevice::ReadOnly));
        EXPECT_EQ(started.readAll(), "started\n") << "started once, for the first call only";
        QStringList lines;
        for (const auto &entry : log->entries())
            lines.append(entry.line);
        // One line for three failed calls: only the read had a running program to stop, as the
        // write and the remove fail before starting one.
        EXPECT_EQ(lines, QStringList {u"keychain_program_stopped"_s});
    }
}

} // namespace

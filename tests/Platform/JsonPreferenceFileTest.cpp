/*
 * Exercises the preference store against real files in a temporary folder. A change can be read
 * back from the store at once, while its write happens on its own, so the tests call
 * waitForWritten or let the store end before they look at the file. Many of them then open a
 * second store on the same path to see what a fresh start would read. Disk trouble is produced
 * with blocked paths, a simulated full disk, injected writers that wait, and FIFOs. Waits are
 * limited by hangLimit, so that a hang shows up as a failed expectation.
 */
#include "Platform/Linux/JsonPreferenceFile.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FullDisk.h"
#include "Support/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Each test gets its own root. The store's folder below it does not exist until a store or
// writeFile creates it, which lets a test notice a store that creates something too early.
class JsonPreferenceFileTest : public testing::Test
{
protected:
    QString folder() const { return root.filePath(u"config/Quillo"_s); }
    QString path() const { return folder() + u"/preferences.json"_s; }

    // An empty result means either an empty file or one that cannot be opened, so a comparison
    // with QByteArray() also passes for a file that is absent.
    QByteArray fileContents(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Creates the folder when needed and replaces earlier contents. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void writeFile(const QByteArray &contents) const
    {
        QDir().mkpath(folder());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }

    // Returns 0 when the file cannot be examined. The mask drops the file type, so a private
    // regular file gives 0600 and not 0100600.
    static mode_t modeOf(const QString &file)
    {
        struct stat info = {};
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            return 0;
        return info.st_mode & 07777;
    }

    QTemporaryDir root;
};

TEST_F(JsonPreferenceFileTest, EveryKindSurvivesAFreshInstanceUnchanged)
{
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // array at once: four escaped bytes and the seven of " binary" make 11.
    const QByteArray binary("\x00\x01\xff\xfe binary", 11);
    // The big integer is one beyond 2^53 in magnitude, which a double cannot hold: a detour
    // through one would return -9007199254740992. The empty text and the empty blob must come back
    // as stored values, not as missing keys.
    const std::pair<QString, PreferenceValue> entries[] = {
        {u"flag"_s, true},
        {u"off"_s, false},
        {u"count"_s, qint64(1)},
        {u"big"_s, qint64(-9'007'199'254'740'993)},
        {u"ratio"_s, 1.5},
        {u"whole real"_s, 2.0},
        {u"text"_s, u"héllo \"quoted\" ☃"_s},
        {u"empty text"_s, QString()},
        {u"blob"_s, binary},
        {u"empty blob"_s, QByteArray()},
    };
    {
        JsonPreferenceFile file(path());
        for (const auto &[key, value] : entries)
            ASSERT_TRUE(file.set(key, value));
        // JSON cannot hold it, so it is refused rather than stored as something else.
        EXPECT_FALSE(file.set(u"not a number", std::nan("")));
    }
    // The first store has ended with its block and thereby written its pending changes, so this
    // one reads a complete file without a call to waitForWritten.
    JsonPreferenceFile reopened(path());
    EXPECT_EQ(reopened.object(u"not a number"), std::nullopt);
    for (const auto &[key, value] : entries) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(reopened.object(key), value);
    }
    // A Boolean is not an integer, nor 2.0 an integer, after the round trip.
    EXPECT_EQ(reopened.object(u"count")->index(), PreferenceValue(qint64(1)).index());
    EXPECT_EQ(reopened.object(u"flag")->index(), PreferenceValue(true).index());
    EXPECT_EQ(reopened.object(u"whole real")->index(), PreferenceValue(2.0).index());
    EXPECT_EQ(reopened.data(u"blob"), binary);
}

TEST_F(JsonPreferenceFileTest, StoresTheDocumentedTypedForm)
{
    JsonPreferenceFile file(path());
    ASSERT_TRUE(file.set(u"a", true));
    ASSERT_TRUE(file.set(u"b", qint64(3)));
    ASSERT_TRUE(file.set(u"c", 1.5));
    ASSERT_TRUE(file.set(u"d", u"x"_s));
    ASSERT_TRUE(file.set(u"e", QByteArray("hi")));
    ASSERT_TRUE(file.waitForWritten(hangLimit));

    // Comparing parsed documents leaves the order of members and the white space open. The bytes
    // "hi" appear as their Base64 form "aGk=".
    const auto document = nlohmann::json::parse(fileContents(path()).toStdString());
    EXPECT_EQ(document, nlohmann::json::parse(R"({"a": {"bool": true}, "b": {"integer": 3},
        "c": {"real": 1.5}, "d": {"string": "x"}, "e": {"data": "aGk="}})"));
}

TEST_F(JsonPreferenceFileTest, ReadsWhatItFindsAndSkipsUnreadableEntriesWithoutLosingThem)
{
    // Each entry after the first is unreadable for its own reason: no object naming a kind, two
    // kinds at once, invalid Base64, a value that does not fit its kind, and a kind the store does
    // not know.
    writeFile(R"({"good": {"integer": 7}, "bare": 5, "twoKinds": {"bool": true, "integer": 1},
        "badBase64": {"data": "***"}, "wrongKind": {"bool": "yes"}, "future": {"date": 1}})");
    JsonPreferenceFile file(path());
    EXPECT_EQ(file.object(u"good"), PreferenceValue(qint64(7)));
    for (const auto key : {u"bare", u"twoKinds", u"badBase64", u"wrongKind", u"future"})
        EXPECT_EQ(file.object(key), std::nullopt) << QStringView(key).toString().toStdString();

    ASSERT_TRUE(file.set(u"good", qint64(8)));
    ASSERT_TRUE(file.remove(u"bare"));
    ASSERT_TRUE(file.waitForWritten(hangLimit));
    // The rewrite touches only what was changed: "good" becomes 8 and "bare" goes, while entries
    // the store could not read itself are still there with their original contents.
    const auto document = nlohmann::json::parse(fileContents(path()).toStdString());
    EXPECT_EQ(document["good"], nlohmann::json({{"integer", 8}}));
    EXPECT_FALSE(document.contains("bare"));
    EXPECT_EQ(document["future"], nlohmann::json({{"date", 1}}));
    EXPECT_EQ(document["badBase64"], nlohmann::json({{"data", "***"}}));
}

TEST_F(JsonPreferenceFileTest, RemovedKeysStayRemoved)
{
    {
        JsonPreferenceFile file(path());
        ASSERT_TRUE(file.set(u"name", u"x"_s));
        ASSERT_TRUE(file.remove(u"name"));
        EXPECT_EQ(file.object(u"name"), std::nullopt);
        // Removing a key that is absent counts as success, so callers need not look first.
        EXPECT_TRUE(file.remove(u"never stored"));
    }
    EXPECT_EQ(JsonPreferenceFile(path()).object(u"name"), std::nullopt);
}

TEST_F(JsonPreferenceFileTest, IsPrivateToTheUser)
{
    JsonPreferenceFile file(path());
    EXPECT_FALSE(QFileInfo::exists(folder())) << "reading alone creates nothing";
    ASSERT_TRUE(file.set(u"k", true));
    ASSERT_TRUE(file.waitForWritten(hangLimit));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    EXPECT_EQ(modeOf(path()), mode_t(0600));

    // A file left readable by others is made private again by the next write.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // The file has mode 0604 at this point. The new write must set 0600 itself and not carry the
    // old mode over.
    ASSERT_TRUE(file.set(u"k", false));
    ASSERT_TRUE(file.waitForWritten(hangLimit));
    EXPECT_EQ(modeOf(path()), mode_t(0600));
}

// A write that fails keeps the change for the running program, says so in the log, and leaves
// the file to the next change, which writes the whole document.
TEST_F(JsonPreferenceFileTest, AFailedWriteIsLoggedAndTheNextChangeWritesEverything)
{
    struct Case
    {
        const char *name;
        // Makes the next write fail; returns what lets writes through again.
        std::function<std::function<void()>()> breakDisk;
    };
    // The first two cases occupy a path instead of taking permissions away, because root is not
    // bound by permission bits and its writes would go through.
    const Case cases[] = {
        {"a file where the folder should be (defeats even root)",
            [this] {
                // The folder has to go before a file can take its name. The repair only removes
                // that file, so the store must create the folder again for its next write.
                QDir(folder()).removeRecursively();
                QFile blocker(folder());
                EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
                return std::function<void()>([this] { EXPECT_TRUE(QFile::remove(folder())); });
            }},
        {"the file's name taken by a folder",
            [this] {
                // A file can be neither written nor renamed to a name that a folder holds. The
                // inner folder also keeps a plain removal of an empty folder from clearing the
                // way.
                EXPECT_TRUE(QFile::remove(path()));
                EXPECT_TRUE(QDir().mkpath(path() + u"/inside"_s));
                return std::function<void()>(
                    [this] { EXPECT_TRUE(QDir(path()).removeRecursively()); });
            }},
        {"a full disk",
            [] {
                // The simulated disk is full from here on. std::function needs a callable that can
                // be copied, so the copies share one optional, and reset() ends the condition for
                // all of them.
                auto full = std::make_shared<std::optional<FullDisk>>(std::in_place);
                return std::function<void()>([full] { full->reset(); });
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a folder, so nothing from the case before it can satisfy the
        // checks.
        QDir(folder()).removeRecursively();
        JsonPreferenceFile file(path());
        ASSERT_TRUE(file.set(u"before", u"kept"_s));
        ASSERT_TRUE(file.waitForWritten(hangLimit));
        // Installed after the first successful write, so that the log covers the failing write and
        // what follows.
        const auto log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink scopedLog(log);

        const std::function<void()> repair = c.breakDisk();
        // The results of set and remove tell whether the change was accepted in memory. They are
        // true here although the write is going to fail.
        EXPECT_TRUE(file.set(u"failed", qint64(1)));
        EXPECT_TRUE(file.remove(u"before"));
        // True means that no write is outstanding any more, not that the file holds the changes:
        // here the attempt has ended in failure. The wait must come before the repair, or the
        // write might still succeed.
        ASSERT_TRUE(file.waitForWritten(hangLimit));
        repair();
        EXPECT_EQ(file.object(u"failed"), PreferenceValue(qint64(1)));
        EXPECT_EQ(file.object(u"before"), std::nullopt);
        QStringList lines;
        for (const auto &entry : log->entries())
            lines.append(entry.line);
        EXPECT_TRUE(lines.contains(u"preferences_file_not_written"_s))
            << lines.join(u'\n').toStdString();

        ASSERT_TRUE(file.set(u"later", true));
        ASSERT_TRUE(file.waitForWritten(hangLimit));
        const JsonPreferenceFile reopened(path());
        EXPECT_EQ(reopened.object(u"failed"), PreferenceValue(qint64(1)));
        EXPECT_EQ(reopened.object(u"before"), std::nullopt);
        EXPECT_EQ(reopened.object(u"later"), PreferenceValue(true));
    }
}

// On a full disk the rewrite's bytes never land: the file keeps the old preferences whole, read
// again at the next launch, and no temporary is left beside it.
TEST_F(JsonPreferenceFileTest, AFullDiskKeepsThePreferencesFileAsItWas)
{
    {
        JsonPreferenceFile file(path());
        ASSERT_TRUE(file.set(u"interfaceLanguage", u"de"_s));
        ASSERT_TRUE(file.set(u"dictationTranslationTargetLanguage", u"zh-Hans"_s));
    }
    // Taken after the first store has ended, so these are the complete bytes that the failed
    // rewrite must leave in place.
    const QByteArray before = fileContents(path());
    JsonPreferenceFile file(path());
    {
        // The condition lasts for this block only. Waiting inside it makes sure that the write is
        // attempted while the disk is full and not after it has recovered.
        const FullDisk full;
        EXPECT_TRUE(file.set(u"dictationTranslationTargetLanguage", u"zh"_s));
        EXPECT_TRUE(file.remove(u"interfaceLanguage"));
        ASSERT_TRUE(file.waitForWritten(hangLimit));
    }
    // Memory and disk now differ: this store answers "zh" and has no interface language, while a
    // fresh one below still finds "de" in the file.
    EXPECT_EQ(file.string(u"dictationTranslationTargetLanguage"), u"zh"_s);
    EXPECT_EQ(fileContents(path()), before);
    // Hidden files are listed too, so a leftover whose name starts with a dot would also be
    // noticed.
    EXPECT_EQ(
        QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {u"preferences.json"_s});
    EXPECT_EQ(JsonPreferenceFile(path()).string(u"interfaceLanguage"), u"de"_s);
}

// Records each write the file makes; the first one waits at the gate until the test opens it.
class GatedWrites
{
public:
    // The returned function refers to this object, which must therefore outlive the store: declare
    // it first, so that it is destroyed last. It writes nothing to disk and reports success.
    JsonPreferenceFile::FileWriter writer()
    {
        return [this](const QString &, QByteArrayView text) {
            bool first = false;
            {
                // Held only while the text is recorded. If it were still held at the gate,
                // written() would block for as long as the first write waits.
                const std::lock_guard lock(mutex);
                texts.emplace_back(text.toByteArray().toStdString());
                // True for a single call, since the list never shrinks. That matters because
                // setting the promise a second time would throw.
                first = texts.size() == 1;
            }
            if (first) {
                started.set_value();
                gate.wait();
            }
            return true;
        };
    }
    bool waitForFirst() { return firstStarted.wait_for(hangLimit) == std::future_status::ready; }
    // Call this once, as a second call would throw. The gate then stays open.
    void open() { opening.set_value(); }
    std::vector<std::string> written()
    {
        const std::lock_guard lock(mutex);
        return texts;
    }

private:
    // Guards texts, which the store's writes append to while the test's thread may read it.
    std::mutex mutex;
    std::vector<std::string> texts;
    // The declaration order counts: each future is initialised from the promise above it, so the
    // promise has to exist first.
    std::promise<void> started;
    std::future<void> firstStarted = started.get_future();
    std::promise<void> opening;
    std::shared_future<void> gate = opening.get_future().share();
};

// Changes made while the disk is busy read back at once and cost one more write between them,
// which holds the last of them.
TEST_F(JsonPreferenceFileTest, ABurstOfChangesEndsInOneWriteOfTheLastValues)
{
    GatedWrites writes;
    JsonPreferenceFile file(path(), writes.writer());
    ASSERT_TRUE(file.set(u"count", qint64(0)));
    // Once the first write is held at the gate, its text is fixed. Without this wait some changes
    // of the loop could slip into it and the number of writes would vary.
    ASSERT_TRUE(writes.waitForFirst());
    for (qint64 n = 1; n <= 50; ++n) {
        ASSERT_TRUE(file.set(u"count", n));
        ASSERT_TRUE(file.set(u"name", QString::number(n)));
        // The first write is still stuck here, so this value can only come from memory.
        ASSERT_EQ(file.object(u"count"), PreferenceValue(n));
    }
    ASSERT_TRUE(file.remove(u"name"));
    writes.open();
    ASSERT_TRUE(file.waitForWritten(hangLimit));

    const std::vector<std::string> texts = writes.written();
    // One write carries the 0. The 100 calls to set and the one to remove made while it waited
    // share the second, which holds 50 and no trace of the removed name.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(
        nlohmann::json::parse(texts[0]), nlohmann::json::parse(R"({"count": {"integer": 0}})"));
    EXPECT_EQ(
        nlohmann::json::parse(texts[1]), nlohmann::json::parse(R"({"count": {"integer": 50}})"));
}

TEST_F(JsonPreferenceFileTest, ItsEndWritesTheLastChange)
{
    {
        GatedWrites writes;
        const auto gated = writes.writer();
        // The gate comes first in the condition, so the real file is replaced only after the gate
        // has let the write through. Everything captured by reference is declared before the store
        // and outlives its last write.
        JsonPreferenceFile file(path(), [&](const QString &target, QByteArrayView text) {
            return gated(target, text) && AtomicFile::replace(target, text);
        });
        ASSERT_TRUE(file.set(u"frame", QByteArray("first")));
        ASSERT_TRUE(writes.waitForFirst());
        ASSERT_TRUE(file.set(u"frame", QByteArray("at hide")));
        // Nothing waits for the second value after this. The store's destructor, which runs next,
        // has to see it written before it returns.
        writes.open();
    }
    EXPECT_EQ(JsonPreferenceFile(path()).data(u"frame"), QByteArray("at hide"));
}

// A disk that never answers holds neither a change on the caller's thread nor the program's end
// beyond its limit.
TEST_F(JsonPreferenceFileTest, AHungDiskHoldsNeitherAChangeNorTheEnd)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray fifo = QFile::encodeName(root.filePath(u"never-written"_s));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opening a FIFO to read waits for a writer, which never comes.
    const auto hang = [fifo](const QString &, QByteArrayView) {
        ::close(::open(fifo.constData(), O_RDONLY));
        return true;
    };
    // Held by pointer so that its destruction can run on another thread, where the time it takes
    // can be limited.
    auto file = std::make_unique<JsonPreferenceFile>(path(), hang);
    // Should a wait below fail, a writer that stays lets every write through, so that the test
    // ends.
    int writer = -1;
    // On Linux, opening a FIFO for both reading and writing does not wait for a partner. While
    // this descriptor stays open, it counts as a writer, so later opens for reading return as
    // well.
    const auto release = [&] { writer = ::open(fifo.constData(), O_RDWR); };

    // The first change starts a write that hangs. If set waited for the disk, this task would not
    // finish in time.
    auto changes = std::async(std::launch::async,
        [&] { return file->set(u"k", qint64(1)) && file->set(u"k", qint64(2)); });
    const bool changed = changes.wait_for(hangLimit) == std::future_status::ready;
    if (!changed)
        release();
    EXPECT_TRUE(changed);
    // get() waits without a limit, so it must come after the release above.
    EXPECT_TRUE(changes.get());
    EXPECT_EQ(file->object(u"k"), PreferenceValue(qint64(2)));

    // The destructor faces a write that cannot finish. It must give up after its own limit, which
    // has to lie below hangLimit for this check to pass.
    auto ending = std::async(std::launch::async, [&] { file.reset(); });
    const bool ended = ending.wait_for(hangLimit) == std::future_status::ready;
    if (!ended)
        release();
    EXPECT_TRUE(ended);
    ending.get();
    if (writer >= 0)
        ::close(writer);
}

TEST_F(JsonPreferenceFileTest, AFileThatDoesNotParseIsKeptAsideBeforeItIsReplaced)
{
    // Cut off in the middle of "true", as a write that stopped halfway would leave it.
    const QByteArray damaged = "{\"half\": {\"bool\": tr";
    writeFile(damaged);
    {
        JsonPreferenceFile file(path());
        EXPECT_EQ(file.object(u"half"), std::nullopt);
        EXPECT_EQ(fileContents(path()), damaged) << "reading alone touches nothing";

        ASSERT_TRUE(file.set(u"k", qint64(1)));
        ASSERT_TRUE(file.waitForWritten(hangLimit));
        EXPECT_EQ(fileContents(path() + u".corrupt"_s), damaged);
        EXPECT_EQ(JsonPreferenceFile(path()).object(u"k"), PreferenceValue(qint64(1)));
    }

    // A second damaged file does not displace the first one kept aside.
    writeFile("[1, 2]");
    // This text is valid JSON, but its top level is an array and not an object, so it is set aside
    // too. As ".corrupt" is taken, it goes to ".corrupt.2".
    JsonPreferenceFile file(path());
    ASSERT_TRUE(file.set(u"k", qint64(2)));
    ASSERT_TRUE(file.waitForWritten(hangLimit));
    EXPECT_EQ(fileContents(path() + u".corrupt"_s), damaged);
    EXPECT_EQ(fileContents(path() + u".corrupt.2"_s), QByteArray("[1, 2]"));
}

// A FIFO at the file's place hung the start before the event loop, a large file kept it busy for
// minutes: anything but a small regular file is read no further than a corrupt one.
TEST_F(JsonPreferenceFileTest, WhatIsNotASmallRegularFileIsSetAsideWithoutWaitingForIt)
{
    // The value alone fills a mebibyte and the JSON around it adds 21 bytes, giving 1048597. The
    // document is otherwise well formed, so only its size can rule it out.
    const QByteArray large = "{\"k\": {\"string\": \"" + QByteArray(1024 * 1024, 'a') + "\"}}";
    struct Case
    {
        const char *name;
        std::function<void()> make;
        const char *reason;
    };
    // The link provides a device without the rights needed to create one. It also shows that the
    // kind of file is judged by the link's target and not by the link.
    const Case cases[] = {
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); },
            "not_a_regular_file"},
        {"a device", [this] { ASSERT_TRUE(QFile::link(u"/dev/null"_s, path())); },
            "not_a_regular_file"},
        {"a folder", [this] { ASSERT_TRUE(QDir().mkpath(path())); }, "not_a_regular_file"},
        {"a file over a mebibyte", [&] { writeFile(large); }, "too_large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        c.make();
        // Must be in place before the store is opened, so that a message logged while the file is
        // read is not missed.
        const auto log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink scopedLog(log);

        // Opened on another thread, so that a constructor stuck on the FIFO becomes a failed
        // expectation instead of stopping the test.
        auto opening = std::async(
            std::launch::async, [this] { return std::make_unique<JsonPreferenceFile>(path()); });
        const bool returned = opening.wait_for(hangLimit) == std::future_status::ready;
        if (!returned) {
            // A writer lets the waiting reader go, so that the test ends.
            ::close(::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK));
        }
        const auto file = opening.get();
        EXPECT_TRUE(returned);

        EXPECT_EQ(file->object(u"k"), std::nullopt);
        ASSERT_TRUE(file->set(u"k", true));
        ASSERT_TRUE(file->waitForWritten(hangLimit));
        EXPECT_EQ(JsonPreferenceFile(path()).object(u"k"), PreferenceValue(true));
        // exists() follows a link to its target, so the second test also accepts a link that was
        // itself moved aside.
        EXPECT_TRUE(QFileInfo(path() + u".corrupt"_s).exists()
            || QFileInfo(path() + u".corrupt"_s).isSymLink());
        // The unusable file is reported just once, although a change is made and another store
        // opens the path later. By then the path holds a usable file.
        ASSERT_EQ(log->entries().size(), 1);
        EXPECT_EQ(log->entries().front().line,
            u"preferences_file_unusable reason="_s + QString::fromLatin1(c.reason));
    }
}

// A document nested a million levels deep crashed every launch in the copy made for a write;
// nested a little deeper than ours, a member grew with every rewrite through its indentation.
TEST_F(JsonPreferenceFileTest, ADocumentNestedTooDeeplyIsKeptAsideAndDeepMembersNeverGrow)
{
    // A member `levels` containers deep below the top-level object.
    const auto nested = [](int levels) {
        // For example, nested(2) gives {"other": [[1]]}, which is three containers deep when the
        // outer object is counted.
        return "{\"other\": " + QByteArray("[").repeated(levels) + "1"
            + QByteArray("]").repeated(levels) + "}";
    };
    struct Case
    {
        const char *name;
        QByteArray contents;
        bool keptAside;
    };
    // Counting the outer object, 15 levels make 16 containers, which is still accepted, and 16
    // levels make 17, which is not.
    const Case cases[] = {
        {"at the limit", nested(15), false},
        {"one level deeper", nested(16), true},
        {"a million levels", nested(1000000), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        writeFile(c.contents);
        {
            JsonPreferenceFile file(path());
            // The member is an array and names no kind, so it reads as absent in every case,
            // whether the document was accepted or set aside.
            EXPECT_EQ(file.object(u"other"), std::nullopt);
            ASSERT_TRUE(file.set(u"k", true));
            ASSERT_TRUE(file.set(u"k", false));
        }
        EXPECT_EQ(JsonPreferenceFile(path()).object(u"k"), PreferenceValue(false));
        const QByteArray written = fileContents(path());
        EXPECT_EQ(written.contains("\"other\""), !c.keptAside);
        // When nothing was set aside there is no such file, and fileContents returns the empty
        // array expected here.
        EXPECT_EQ(fileContents(path() + u".corrupt"_s), c.keptAside ? c.contents : QByteArray());
        if (!c.keptAside) {
            // The new entry takes about 20 characters. A limit of 40 leaves room for some white
            // space, but not for indenting 15 nested levels line by line.
            EXPECT_LT(written.size(), c.contents.size() + 40) << written.toStdString();
        }
    }
}

TEST_F(JsonPreferenceFileTest, TemporariesLeftByAnInterruptedWriteGoAtStart)
{
    writeFile(R"({"k": {"integer": 1}})");
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"target"_s);
    QFile(outside).open(QIODevice::WriteOnly);
    // The name to be cleared away is the file's own name, a dot and six letters.
    const QString stale = path() + u".aBcDeF"_s;
    // Each name misses that pattern in one respect: "corrupt" and "aBcDeFg" have seven letters,
    // the third belongs to another file, and the last has a hyphen among its six characters.
    const QStringList kept = {path() + u".corrupt"_s, path() + u".aBcDeFg"_s,
        folder() + u"/other.json.aBcDeF"_s, path() + u".a-cDeF"_s};
    for (const QString &file : kept + QStringList {stale})
        QFile(file).open(QIODevice::WriteOnly);
    // A link of that name is no file of ours.
    const QString link = path() + u".LiNkEd"_s;
    // The link's name fits the pattern completely, so only its being a link protects it.
    ASSERT_TRUE(QFile::link(outside, link));

    // The clean-up belongs to the constructor: the checks below come before anything is read from
    // or changed in the store.
    JsonPreferenceFile file(path());

    EXPECT_FALSE(QFileInfo::exists(stale));
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(file.object(u"k"), PreferenceValue(qint64(1)));
}

} // namespace

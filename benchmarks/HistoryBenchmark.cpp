// The history's two hot paths: a sync of an account with 10,000 records on the server (its
// 500 listing pages of 20, as the development backend pages them, decoded, then merged and
// sorted by the store into the published list), and the outbox listing 500 queued entries (each
// with its recording) from a temporary folder. Each figure is the median of its runs, in
// wall-clock time and, since everything runs on the main thread, in that thread's CPU time,
// which a busy machine inflates less.

#include "BenchmarkTiming.h"

#include "Fakes/FakeCloudHistoryClient.h"
#include "History/CloudHistoryCoding.h"
#include "History/CloudHistoryOutbox.h"
#include "History/HistoryStore.h"
#include "Support/Json.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// With 20 records a page, 10,000 records make the 500 pages of the sync. The headings printed in
// main spell out 10,000, 500 pages and 500 entries as plain text, so a change to these counts has
// to be made there too.
constexpr int recordCount = 10000;
constexpr int pageSize = 20;
constexpr int queuedCount = 500;
// The environment and the account's userID together select the queue: fillOutbox enqueues under
// this pair and main lists with the same pair, so both sides have to keep using these constants.
const QString environment = u"production"_s;
const QuilloAccountSession account {
    u"token-a"_s, u"alice1234567890"_s, u"a@example.com"_s, true, u"Alice"_s, u"A"_s};

// Milliseconds of wall-clock time and of this thread's CPU time.
struct Duration
{
    double wall = 0;
    double cpu = 0;

    Duration operator+(const Duration &other) const { return {wall + other.wall, cpu + other.cpu}; }
};

class Stopwatch
{
public:
    // The clocks start when the object is built and cannot be restarted, so each measurement makes
    // a new Stopwatch. Reading leaves them running. The CPU part belongs to the calling thread, so
    // build and read it on the same one.
    Duration elapsed() const
    {
        return {milliseconds(Steady::now() - wall), milliseconds(threadCpuTime() - cpu)};
    }

private:
    using Steady = std::chrono::steady_clock;

    template<typename D>
    static double milliseconds(D duration)
    {
        return std::chrono::duration<double, std::milli>(duration).count();
    }

    Steady::time_point wall = Steady::now();
    std::chrono::nanoseconds cpu = threadCpuTime();
};

// The medians of the runs' figures.
class Runs
{
public:
    void add(const Duration &duration)
    {
        walls.push_back(duration.wall);
        cpus.push_back(duration.cpu);
    }
    // The two medians are taken independently, so the wall and CPU figures in one line may come
    // from different runs.
    QByteArray median() const
    {
        // The qualification is needed: inside this class the plain name finds this member and
        // hides the free function.
        return QByteArray::number(Quillo::median(walls), 'f', 2) + " ms wall, "
            + QByteArray::number(Quillo::median(cpus), 'f', 2) + " ms CPU";
    }

private:
    std::vector<double> walls;
    std::vector<double> cpus;
};

// Records of the last 90 days in no particular order, with the operations, languages and
// outcomes a history holds.
QList<CloudHistoryRecord> serverRecords()
{
    // The fixed seed and the fixed `now` give the same occurrence times, in the same shuffled
    // order, at every launch, so the sort has comparable work each time. Only the client record
    // IDs differ.
    std::mt19937 random(7);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1772355600, Qt::UTC);
    const QStringList operations {u"cleanup"_s, u"translation"_s, u"correction"_s};
    QList<CloudHistoryRecord> records;
    for (int i = 0; i < recordCount; ++i) {
        CloudHistoryRecord record;
        // Padded to 14 digits, so 42 becomes r00000000000042; each record gets a distinct id of
        // equal length.
        record.id = u"r%1"_s.arg(i, 14, 10, QLatin1Char('0'));
        record.clientRecordID = QUuid::createUuid();
        // The remainder is unsigned, so it is converted to qint64 before the minus sign; negating
        // it directly would wrap to a huge positive number.
        record.occurredAt = now.addSecs(-qint64(random() % (90 * 86400)));
        record.sourceApplication = u"Mail"_s;
        record.sourceText = u"so this is what I said in the meeting about the schedule %1"_s.arg(i);
        record.text = u"This is what I said in the meeting about the schedule %1."_s.arg(i);
        record.operation = operations[i % operations.size()];
        // Tied to the order of `operations`: index 1 is the translation, so record 4 (4 % 3 = 1)
        // is a translation and has a target language, while 3 and 5 have none. Reordering that
        // list means changing this test.
        record.targetLanguage = i % 3 == 1 ? u"zh-Hans"_s : QString();
        record.processingOutcome = u"success"_s;
        // Records 0, 50, 100 and so on are failed, 200 of the 10,000.
        record.status = i % 50 ? CloudHistoryStatus::completed : CloudHistoryStatus::failed;
        record.deviceName = u"Studio"_s;
        record.audioFilename = record.id + u".m4a"_s;
        record.audioDurationMS = 4000;
        record.audioBytes = 65536;
        record.updatedAt = record.occurredAt.addSecs(2);
        records.append(record);
    }
    return records;
}

// The listing's reply bodies as the server sends them.
QList<QByteArray> listingPages(const QList<CloudHistoryRecord> &records)
{
    QList<QByteArray> pages;
    for (qsizetype first = 0; first < records.size(); first += pageSize) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (qsizetype i = first; i < std::min(records.size(), first + pageSize); ++i)
            items.push_back(CloudHistoryCoding::encode(records[i]));
        // The page starting at 9,960 ends at 9,980 and says more follow; the one starting at 9,980
        // reaches 10,000 and says none do. An empty record list yields no page at all.
        const bool hasMore = first + pageSize < records.size();
        pages.append(Json::serialize({{"items", items}, {"has_more", hasMore}}));
    }
    return pages;
}

// Pages are joined in the order given, without consulting their has_more. One undecodable page
// discards everything read so far, so the result is the whole listing or an empty one.
QList<CloudHistoryRecord> decodeListing(const QList<QByteArray> &pages)
{
    QList<CloudHistoryRecord> records;
    for (const QByteArray &body : pages) {
        auto page = CloudHistoryCoding::decodePage(body);
        if (!page)
            return {};
        records.append(std::move(page->items));
    }
    return records;
}

// The store's sync of the account, from the session change to the published list.
Duration syncStore(HistoryStore &store)
{
    QEventLoop loop;
    const auto connection
        = QObject::connect(&store, &HistoryStore::refreshingChanged, &loop, [&store, &loop] {
              // The signal may also announce the start of a refresh, so the loop is left only once
              // the store is no longer refreshing.
              if (!store.isRefreshing())
                  loop.quit();
          });
    const Stopwatch stopwatch;
    store.updateSession(account);
    // A quit() before exec() has no effect, so this relies on the refresh ending in a later turn
    // of the event loop, not inside updateSession.
    loop.exec();
    const Duration elapsed = stopwatch.elapsed();
    QObject::disconnect(connection);
    return elapsed;
}

CloudHistoryUpload queuedUpload(int index)
{
    CloudHistoryUpload upload;
    upload.clientRecordID = QUuid::createUuid();
    upload.occurredAt = QDateTime::currentDateTimeUtc();
    upload.sourceApplication = u"Mail"_s;
    upload.sourceText = u"so this is what I said %1"_s.arg(index);
    upload.text = u"This is what I said %1."_s.arg(index);
    upload.operation = u"cleanup"_s;
    upload.style = u"light"_s;
    upload.processingOutcome = u"success"_s;
    upload.status = CloudHistoryStatus::completed;
    upload.audioDurationMS = 4000;
    // Matches the five bytes of "audio" that fillOutbox writes as the recording.
    upload.audioBytes = 5;
    upload.audioSHA256 = QString(64, u'a');
    upload.installationID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    upload.deviceName = u"Studio"_s;
    upload.platform = u"macos"_s;
    upload.appVersion = u"1.0 (1)"_s;
    upload.osVersion = u"Debian GNU/Linux 12 (bookworm)"_s;
    return upload;
}

bool fillOutbox(const CloudHistoryOutbox &outbox, const QString &recordings)
{
    for (int i = 0; i < queuedCount; ++i) {
        const QString recording = recordings + u"/recording.m4a"_s;
        QFile file(recording);
        // WriteOnly creates the file or empties the existing one, so each entry starts from a
        // complete recording whether or not the previous enqueue left the file in place.
        if (!file.open(QIODevice::WriteOnly) || file.write("audio") != 5)
            return false;
        // Closing flushes QFile's buffer, so the bytes are in the file before enqueue is given its
        // path.
        file.close();
        if (!outbox.enqueue(queuedUpload(i), recording, environment, account.userID))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Built once, before any stopwatch starts: making and encoding the records is not part of the
    // figures.
    const QList<QByteArray> pages = listingPages(serverRecords());

    QTemporaryDir folder;
    auto client = std::make_shared<FakeCloudHistoryClient>();
    auto outbox = std::make_shared<AsyncCloudHistoryOutbox>(
        std::make_shared<CloudHistoryOutbox>(folder.path() + u"/CloudHistory"_s));
    HistoryStore::Options options;
    options.isCloudBacked = true;
    HistoryStore store(std::move(options),
        {client, outbox, nullptr, environment, nullptr, {}, &SystemClock::shared()});

    Runs decoding;
    Runs syncing;
    Runs both;
    for (int run = 0; run < 11; ++run) {
        const Stopwatch stopwatch;
        QList<CloudHistoryRecord> listed = decodeListing(pages);
        // Read before the list is handed to the fake, so that neither the handover nor a copy made
        // by detach() counts towards decoding or syncing.
        const Duration decoded = stopwatch.elapsed();
        // The fake lists its own copy, as a server would.
        client->server = std::move(listed);
        client->server.detach();
        const Duration synced = syncStore(store);
        // A sync that ends with any other count would give a meaningless time, so the benchmark
        // stops without printing figures.
        if (store.records().size() != recordCount) {
            std::fprintf(stderr, "The sync published %lld records.\n",
                static_cast<long long>(store.records().size()));
            return 1;
        }
        decoding.add(decoded);
        syncing.add(synced);
        // Summed run by run, so this median need not equal the sum of the other two: decodes of 1,
        // 2, 9 and syncs of 9, 2, 1 have medians of 2 each, but their sums 10, 4, 10 have a median
        // of 10.
        both.add(decoded + synced);
    }
    std::printf("Sync of 10,000 listed records in 500 pages (target: under 100 ms)\n"
                "  decoded:           %s\n"
                "  merged and sorted: %s (the store's sync with an empty outbox)\n"
                "  in all:            %s\n",
        decoding.median().constData(), syncing.median().constData(), both.median().constData());

    // A folder separate from the store's, so the listing finds just the entries queued here; the
    // recordings are first written in the other folder.
    const QTemporaryDir queue;
    const CloudHistoryOutbox queuedOutbox(queue.path());
    if (!fillOutbox(queuedOutbox, folder.path()))
        return 1;
    Runs listing;
    for (int run = 0; run < 21; ++run) {
        const Stopwatch stopwatch;
        const qsizetype listed = queuedOutbox.pendingUploads(environment, account.userID).size();
        listing.add(stopwatch.elapsed());
        // Checked after the time is taken; a listing that misses entries ends the benchmark
        // instead of passing for a fast one.
        if (listed != queuedCount)
            return 1;
    }
    std::printf("Outbox listing of 500 queued entries with their recordings (target: under 50 "
                "ms)\n  listed and decoded: %s\n",
        listing.median().constData());
    return 0;
}

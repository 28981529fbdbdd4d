// What the real program costs while it listens, beside what it costs while it waits. Run it
// inside the headless desktop, from the build's bin folder:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-listening [rounds] [mic] [quillo]
//
// The microphone `mic` is "fifo" (the default), the desktop's pipe source, which hands over
// each 20 ms piece the moment it is written, or "null-sink": the speech is played into a null sink
// of the benchmark's own and the program records its monitor (remapped to a source of its own,
// since the program takes no monitor for a microphone), which keeps its own clock and delivers the
// fragments a stream asks for, as a real microphone does. `quillo` is the program to measure;
// without it, the one beside the benchmark.
//
// Each round starts `quillo` signed in against the development backend and the speech-service
// emulator (as the desktop tests do), waits until the launch has restored the stored session and
// three seconds more, and measures every thread's CPU time over 10 s of idle. Then
// Right Ctrl is tapped through XTest, speech is fed into the microphone in real time, the voice
// bar shows, and every thread's CPU time is measured over 10 s of listening, together with the X
// server's (the peer of the benchmark's own display connection) and that of `parec` recording the
// same microphone over the same span, the floor a program that only records cannot go below. A
// second tap finishes the dictation before the program is ended. Printed: each thread's share of
// a core and its wake-ups per second while idle and while listening (from the last round; threads
// of one name taken together), the audio the speech service received per second while listening,
// and, per round and as the median, lowest and highest of the rounds beside the figures of issue
// 63: the share of a core of the process and of the programs it started (the recording's
// encoder), the floor's, the interface thread's wake-ups per second and milliseconds on a CPU, and
// the X server's share.
//
// Each round's launch is signed in: from the interface thread's first wait in the event loop
// until a second after the backend was asked to renew the stored session, the interface thread's
// longest stretch outside its wait, sampled as below, its time on a CPU from the start to that
// span's end (which a busy machine does not inflate), and the times from the start until that
// first wait and until that request; printed as the median, lowest and highest of the rounds.
//
// Each round's dictation is the first after the program's launch. From the first tap until
// listening has gone on for 3 s, the interface thread's current system call is sampled every
// 0.2 ms: a sample outside the event loop's wait (a poll on its descriptors) is the thread at work
// or blocked, in a blocking call's wait for one peer as in any other. Printed
// per round and as the median and the maximum over the rounds: the interface thread's longest
// stretch outside that wait. Over the same span, and over each later dictation's below, the time
// the samples found the thread blocked: in a poll on one descriptor (a blocking call awaiting one
// peer's answer, an X or D-Bus reply) or in a futex (a wait for another thread, such as the sound
// server's client thread); printed as the median and range per dictation.
//
// After it, each round dictates `laterDictations` more times, a sentence each: from the tap that
// starts one until its history record has reached the backend (after the text's insertion) and a
// quarter of a second more, the interface thread's longest stretch outside its wait, sampled the
// same way, with the thread's time on a CPU within that stretch, within its busiest stretch (the
// most time on a CPU), over the first half second from the tap (the start, up to listening) and
// from the finishing tap to the span's end. Printed per round as the longest of them, and as the
// median and the maximum over every later dictation of the run.
//
// The rounds take turns with the start cue on (the first, third, ...) and off. Press to capture,
// the road as the user meets it: from the tap that starts a dictation until the sound server has
// made the program's record stream (as `pactl subscribe` reports it), for the round's first
// dictation after the launch and for its later ones, with the cue on and off; printed as median
// and 95th percentile. While listening, every process of ours is counted: the program's threads,
// the programs it started that run (the recording's encoder) and those that ended meanwhile (the
// keychain's program), beside `parec` and beside CopyQ idling in the same span (started once for
// the run when it is installed: apt-get install copyq). Per later dictation, from its tap until
// its history record: the CPU time of the programs the program started and waited for, and the
// interface thread's time off a CPU while ready to run (waiting for a core) beside its time
// blocked.

#include "App/DictationPreferencesStore.h"
#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/SecretServiceStore.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/LocalProgramEnvironment.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RealTimeFeeder.h"
#include "ProcessCpuUse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using namespace Quillo;
using namespace std::chrono_literals;

namespace {

constexpr auto measured = 10s;
constexpr int laterDictations = 4;
constexpr double measuredSeconds = double(measured.count());

// Over a span of `measured`, measured now: what each of `readings` (a reading of some threads'
// uses since they started) read at its end less what it read at its start, by thread id.
std::vector<std::map<qint64, ThreadCpuUse>> threadCpuUsesOver(
    const std::vector<std::function<std::map<qint64, ThreadCpuUse>()>> &readings)
{
    std::vector<std::map<qint64, ThreadCpuUse>> before;
    for (const auto &reading : readings)
        before.push_back(reading());
    processEventsUntil([] { return false; }, measured);
    std::vector<std::map<qint64, ThreadCpuUse>> spans;
    for (std::size_t index = 0; index < readings.size(); ++index)
        spans.push_back(threadCpuUsesBetween(before[index], readings[index]()));
    return spans;
}

// What the program, the X server and the floor did over one span of `measured`.
struct Span
{
    // The threads of the program and of its helper programs, those of one name taken together.
    std::map<std::string, CpuUse> threads;
    // The program with the programs it started (the recording's encoder).
    CpuUse program;
    // The programs it started alone, running or ended.
    CpuUse helpers;
    // Those of them that ended and were waited for (the keychain's program, a recording's
    // encoder).
    CpuUse endedHelpers;
    // The interface thread (the process's first) alone.
    CpuUse interface;
    // The sound server's client thread (libpulse's threaded main loop).
    CpuUse soundClient;
    CpuUse xServer;
    // `parec` recording the same microphone over the same span, when it ran.
    std::optional<CpuUse> floor;
    // CopyQ idling over the same span, when it runs.
    std::optional<CpuUse> copyq;
};

Span measureSpan(qint64 program, std::optional<qint64> xServer, std::optional<qint64> floor,
    std::optional<qint64> copyq)
{
    const auto process = [](std::optional<qint64> pid) {
        return [pid] { return pid ? threadCpuUses(*pid) : std::map<qint64, ThreadCpuUse>(); };
    };
    const auto spans = threadCpuUsesOver(
        {[program] { return programCpuUses(program); }, process(xServer), process(floor),
            [copyq] { return copyq ? programCpuUses(*copyq) : std::map<qint64, ThreadCpuUse>(); }});
    Span span;
    span.threads = byThreadName(spans[0]);
    span.program = totalCpuUse(spans[0]);
    const std::map<qint64, ThreadCpuUse> ownThreads = threadCpuUses(program);
    for (const auto &[id, thread] : spans[0]) {
        if (!ownThreads.contains(id))
            span.helpers += thread.use;
    }
    if (const auto interface = spans[0].find(program); interface != spans[0].end())
        span.interface = interface->second.use;
    if (const auto ended = spans[0].find(0); ended != spans[0].end())
        span.endedHelpers = ended->second.use;
    for (const auto &[id, thread] : spans[0]) {
        if (ownThreads.contains(id) && thread.name == "threaded-ml")
            span.soundClient += thread.use;
    }
    span.xServer = totalCpuUse(spans[1]);
    if (floor)
        span.floor = totalCpuUse(spans[2]);
    if (copyq)
        span.copyq = totalCpuUse(spans[3]);
    return span;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The value below which `fraction` of `values` lie, the nearest rank.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void tapRightControl(Display *display)
{
    const KeyCode key = XKeysymToKeycode(display, XK_Control_R);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
}

// The record streams the sound server makes, as `pactl subscribe` reports them, from its
// construction on: a program's capture starts with a new source output.
class RecordStreams
{
public:
    RecordStreams()
    {
        QObject::connect(&subscriber, &QProcess::readyReadStandardOutput, [this] {
            const auto now = std::chrono::steady_clock::now();
            while (subscriber.canReadLine()) {
                if (subscriber.readLine().startsWith("Event 'new' on source-output"))
                    made.push_back(now);
            }
        });
        subscriber.start(u"pactl"_s, {u"subscribe"_s});
        subscriber.waitForStarted();
    }
    ~RecordStreams()
    {
        subscriber.terminate();
        subscriber.waitForFinished();
    }
    RecordStreams(const RecordStreams &) = delete;
    RecordStreams &operator=(const RecordStreams &) = delete;

    // From `since` until the first stream made after it, in milliseconds, waiting up to `limit`.
    std::optional<double> firstAfter(
        std::chrono::steady_clock::time_point since, std::chrono::milliseconds limit = 10s)
    {
        const auto first = [&]() -> std::optional<double> {
            for (const auto &time : made) {
                if (time >= since)
                    return std::chrono::duration<double, std::milli>(time - since).count();
            }
            return std::nullopt;
        };
        processEventsUntil([&] { return first().has_value(); }, limit);
        return first();
    }

private:
    QProcess subscriber;
    std::vector<std::chrono::steady_clock::time_point> made;
};

enum class Microphone {
    fifo,
    nullSink,
};

const QString roomSink = u"quillo_benchmark_room"_s;
const QString roomMicrophone = u"quillo_benchmark_room_mic"_s;

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A null sink in the microphone's format, whose monitor, remapped to a source of its own, is the
// default source while it lives.
class Room
{
public:
    Room()
        : sink(pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + roomSink,
            u"format=s16le"_s, u"rate=16000"_s, u"channels=1"_s}))
        , microphone(pactl({u"load-module"_s, u"module-remap-source"_s,
              u"source_name="_s + roomMicrophone, u"master="_s + roomSink + u".monitor"_s,
              u"format=s16le"_s, u"rate=16000"_s, u"channels=1"_s}))
        , previousSource(pactl({u"get-default-source"_s}))
    {
        pactl({u"set-default-source"_s, roomMicrophone});
    }
    ~Room()
    {
        pactl({u"set-default-source"_s, previousSource});
        pactl({u"unload-module"_s, microphone});
        pactl({u"unload-module"_s, sink});
    }

    Room(const Room &) = delete;
    Room &operator=(const Room &) = delete;

private:
    const QString sink;
    const QString microphone;
    const QString previousSource;
};

// Says `speech` into the microphone in real time, from its construction on.
class Speaker
{
public:
    Speaker(Microphone microphone, const QByteArray &speech)
    {
        if (microphone == Microphone::fifo) {
            feeder = std::make_unique<RealTimeFeeder>(
                qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
            return;
        }
        if (recording.open() && recording.write(speech) == speech.size() && recording.flush())
            player.start(u"pacat"_s,
                {u"--playback"_s, u"--raw"_s, u"--device="_s + roomSink, u"--format=s16le"_s,
                    u"--rate=16000"_s, u"--channels=1"_s, recording.fileName()});
    }

    bool isDone() const
    {
        return feeder ? feeder->isDone() : player.state() == QProcess::NotRunning;
    }

private:
    std::unique_ptr<RealTimeFeeder> feeder;
    QTemporaryFile recording;
    QProcess player;
};

// Samples what the interface thread (the process's first thread) does, on a thread of its own,
// from construction until destruction; the longest stretch it spent outside the event loop's wait,
// and the thread's time on a CPU within it (which a busy machine does not inflate).
// A process just started counts only from its first wait in the event loop: before that it builds
// its program, and shows nothing that could be answered.
class InterfaceThreadSampler
{
public:
    enum class Since { now, firstWait };

    explicit InterfaceThreadSampler(qint64 pid, Since since = Since::now)
        : path(QStringLiteral("/proc/%1/task/%1/syscall").arg(pid).toStdString())
        , statisticsPath(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid).toStdString())
        , hasWaited(since == Since::now)
        , sampler([this] { sample(); })
    { }
    ~InterfaceThreadSampler() { finish(); }

    InterfaceThreadSampler(const InterfaceThreadSampler &) = delete;
    InterfaceThreadSampler &operator=(const InterfaceThreadSampler &) = delete;

    // Ends the sampling; the longest stretch in milliseconds.
    double finish()
    {
        done = true;
        if (sampler.joinable())
            sampler.join();
        return std::chrono::duration<double, std::milli>(longest).count();
    }
    // After finish(): the thread's time on a CPU within the longest stretch, in milliseconds.
    double longestCpuMilliseconds() const { return double(longestCpu) / 1e6; }
    // After finish(): the most time on a CPU within one stretch, in milliseconds: the busiest
    // stretch, whatever the machine made of its length.
    double busiestCpuMilliseconds() const { return double(busiestCpu) / 1e6; }
    // After finish(): when the thread first waited in its event loop, in milliseconds from the
    // construction; none when it never did.
    std::optional<double> firstWaitMilliseconds() const
    {
        if (!firstWait)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*firstWait - constructed).count();
    }
    // After finish(): the time the thread spent blocked, in milliseconds: in a poll on one
    // descriptor (a blocking call awaiting one peer's answer: an X reply, a D-Bus reply) or in a
    // futex (a condition or lock, as a wait for the sound server's thread).
    double blockedMilliseconds() const
    {
        return std::chrono::duration<double, std::milli>(blocked).count();
    }
    // After finish(): when the longest stretch began, in milliseconds from the construction.
    double longestStartMilliseconds() const
    {
        return std::chrono::duration<double, std::milli>(longestStart - constructed).count();
    }

private:
    // Whether the thread sits in the event loop's wait: poll or ppoll on x86-64, on more than one
    // descriptor (the loop's wake-up and its sources). A poll on one descriptor is a blocking call
    // waiting for its peer's answer (a D-Bus or X reply): the thread answers no event meanwhile.
    enum class Activity { waiting, blocked, working };
    Activity activity() const
    {
        std::FILE *file = std::fopen(path.c_str(), "r");
        if (!file)
            return Activity::waiting;
        char call[32] = {};
        char descriptors[32] = {};
        char count[32] = {};
        const int read = std::fscanf(file, "%31s %31s %31s", call, descriptors, count);
        std::fclose(file);
        if (read < 1)
            return Activity::waiting;
        const std::string number(call);
        if (number == "202")
            return Activity::blocked;
        if ((number != "7" && number != "271") || read != 3)
            return Activity::working;
        return std::strtoul(count, nullptr, 16) > 1 ? Activity::waiting : Activity::blocked;
    }

    // The thread's time on a CPU so far, in nanoseconds.
    long long cpuTime() const
    {
        std::FILE *file = std::fopen(statisticsPath.c_str(), "r");
        if (!file)
            return 0;
        long long nanoseconds = 0;
        if (std::fscanf(file, "%lld", &nanoseconds) != 1)
            nanoseconds = 0;
        std::fclose(file);
        return nanoseconds;
    }

    void sample()
    {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> busySince;
        long long cpuSince = 0;
        Clock::time_point previous = Clock::now();
        while (!done) {
            const Clock::time_point now = Clock::now();
            const Activity current = activity();
            if (current == Activity::blocked && hasWaited)
                blocked += now - previous;
            previous = now;
            if (current == Activity::waiting) {
                const long long cpu = busySince ? cpuTime() - cpuSince : 0;
                busiestCpu = std::max(busiestCpu, cpu);
                if (busySince && now - *busySince > longest) {
                    longest = now - *busySince;
                    longestStart = *busySince;
                    longestCpu = cpu;
                }
                busySince.reset();
                hasWaited = true;
                if (!firstWait)
                    firstWait = now;
            } else if (!busySince && hasWaited) {
                busySince = now;
                cpuSince = cpuTime();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    const std::string path;
    const std::string statisticsPath;
    const std::chrono::steady_clock::time_point constructed = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point longestStart;
    std::optional<std::chrono::steady_clock::time_point> firstWait;
    bool hasWaited;
    std::atomic<bool> done {false};
    std::chrono::steady_clock::duration longest {};
    std::chrono::steady_clock::duration blocked {};
    long long longestCpu = 0;
    long long busiestCpu = 0;
    std::thread sampler;
};

// The history records the backend has been sent so far.
qsizetype historyUploads(const DevelopmentBackend &backend)
{
    const auto requests = backend.requests();
    return std::count_if(requests.cbegin(), requests.cend(), [](const auto &request) {
        return request.method == "POST" && request.path == u"api/quillo/v1/history/records"_s;
    });
}

// One stretch of the interface thread outside its wait, in milliseconds.
struct Stretch
{
    double wall = 0;
    // Its time on a CPU within it.
    double cpu = 0;
    // When it began, from the tap.
    double at = 0;
    // The busiest stretch's time on a CPU.
    double busiest = 0;
    // The thread's time on a CPU over the dictation's first half second from its tap.
    double start = 0;
    // The thread's time on a CPU from the finishing tap until the end of the span.
    double end = 0;
    // The thread's time blocked in a wait for one peer or another thread over the whole span.
    double blocked = 0;
    // The thread's time ready to run but waiting for a CPU over the whole span.
    double queued = 0;
    // From the tap until the sound server made the program's record stream.
    std::optional<double> pressToCapture;
    // The time on a CPU of the programs the program started and waited for over the span.
    double endedHelpersCpu = 0;
};

// The process's first thread's time on a CPU so far, in milliseconds.
double interfaceCpuMilliseconds(qint64 pid)
{
    const auto threads = threadCpuUses(pid);
    const auto interface = threads.find(pid);
    return interface == threads.end() ? 0 : interface->second.use.milliseconds();
}

// The process's first thread's time ready to run but waiting for a CPU so far, in milliseconds.
double interfaceQueuedMilliseconds(qint64 pid)
{
    QFile schedule(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!schedule.open(QIODevice::ReadOnly))
        return 0;
    return schedule.readAll().trimmed().split(' ').value(1).toDouble() / 1e6;
}

// Dictates `sentence` `laterDictations` times into the program `pid`; for each, the interface
// thread's longest stretch outside its wait from its tap until its history record has reached the
// backend and a quarter of a second more, in milliseconds. Stops at the first that fails.
std::vector<Stretch> measureLaterDictations(const DevelopmentBackend &backend, qint64 pid,
    Display *display, Microphone microphone, const QByteArray &sentence, RecordStreams &streams)
{
    std::vector<Stretch> stretches;
    for (int index = 0; index < laterDictations; ++index) {
        const qsizetype uploads = historyUploads(backend);
        InterfaceThreadSampler sampler(pid);
        const double cpuAtTap = interfaceCpuMilliseconds(pid);
        const double queuedAtTap = interfaceQueuedMilliseconds(pid);
        const double helpersAtTap = endedChildrenCpuTime(pid);
        const auto tappedAt = std::chrono::steady_clock::now();
        tapRightControl(display);
        const std::optional<double> pressToCapture = streams.firstAfter(tappedAt);
        std::optional<double> startCpu;
        QTimer::singleShot(500ms, [&] { startCpu = interfaceCpuMilliseconds(pid) - cpuAtTap; });
        const Speaker speaker(microphone, sentence);
        processEventsUntil([&] { return speaker.isDone() && startCpu; }, 30s);
        const double cpuAtFinish = interfaceCpuMilliseconds(pid);
        tapRightControl(display);
        if (!processEventsUntil([&] { return historyUploads(backend) > uploads; }, 30s)) {
            std::fprintf(
                stderr, "listening: later dictation %d was not recorded within 30 s\n", index + 1);
            break;
        }
        processEventsUntil([] { return false; }, 250ms);
        const double wall = sampler.finish();
        stretches.push_back({wall, sampler.longestCpuMilliseconds(),
            sampler.longestStartMilliseconds(), sampler.busiestCpuMilliseconds(),
            startCpu.value_or(0), interfaceCpuMilliseconds(pid) - cpuAtFinish,
            sampler.blockedMilliseconds(), interfaceQueuedMilliseconds(pid) - queuedAtTap,
            pressToCapture, (endedChildrenCpuTime(pid) - helpersAtTap) / 1e6});
        processEventsUntil([] { return false; }, 1s);
    }
    return stretches;
}

struct Round
{
    // From the launch's first wait until a second after the backend was asked to renew the stored
    // session, the interface thread's longest stretch outside its wait, in milliseconds.
    double longestLaunchStretch = 0;
    // From the start until the interface thread's first wait in its event loop, in milliseconds.
    double launchToLoop = 0;
    // From the start until the backend was asked to renew the stored session, in milliseconds.
    double launchToRefresh = 0;
    // The interface thread's time on a CPU from the start until a second after that request, in
    // milliseconds: what the launch cost it, whatever else the machine ran meanwhile.
    double launchInterfaceCpu = 0;
    // The interface thread's longest stretch outside its wait, from the first tap until 3 s of
    // listening, in milliseconds.
    double longestInterfaceStretch = 0;
    // Over the same span, the interface thread's time blocked in a wait for one peer or another
    // thread, and its time ready to run but waiting for a CPU, in milliseconds.
    double firstDictationBlocked = 0;
    double firstDictationQueued = 0;
    // Whether the start cue played.
    bool cue = true;
    // From the first tap until the sound server made the program's record stream.
    std::optional<double> firstPressToCapture;
    // For each later dictation, the interface thread's longest stretch outside its wait from its
    // tap through its insertion, in milliseconds.
    std::vector<Stretch> laterStretches;
    Span idle;
    Span listening;
    // What the speech service received per second while listening was measured.
    double audioBytesPerSecond = 0;
};

std::optional<Round> measureRound(DevelopmentBackend &backend, SpeechServiceEmulator &speechService,
    Display *display, std::optional<qint64> xServer, std::optional<qint64> copyq,
    const QString &program, Microphone microphone, bool cue, RecordStreams &streams)
{
    QTemporaryDir home;
    if (!cue) {
        JsonPreferenceFile userDefaults(home.filePath(u".config/Quillo/preferences.json"_s));
        if (!userDefaults.set(PreferenceKey::audioCuesEnabled, false)) {
            std::fprintf(stderr, "listening: the start cue could not be turned off\n");
            return std::nullopt;
        }
    }
    const QString keychainService
        = u"app.quillo.mac.auth.benchmark-"_s + QUuid::createUuid().toString(QUuid::Id128);
    const QHash<QString, QString> variables
        = localProgramEnvironment(backend, speechService, keychainService, home);
    SecretServiceStore secrets;
    KeychainStore keychain(
        secrets, QuilloBackendRuntimeConfiguration::resolve(variables, nlohmann::json::object()));
    const QString token = DevelopmentAccounts::of(backend)->signIn(
        u"listening@example.com"_s, u"Listening Benchmark"_s);
    if (keychain.saveAuthToken(token)) {
        std::fprintf(stderr, "listening: the session token could not be stored\n");
        return std::nullopt;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s);
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    backend.clearRequests();
    QProcess quillo;
    quillo.setProcessEnvironment(environment);
    quillo.setStandardErrorFile(QProcess::nullDevice());
    quillo.start(program);
    // The launch has restored the stored session once the backend has renewed its token; a speech
    // key is asked for only with the first dictation.
    const auto restored = [&] {
        const auto requests = backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(), [](const auto &request) {
            return request.path == u"api/collections/users/auth-refresh"_s;
        });
    };
    std::optional<Round> round;
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::unique_ptr<InterfaceThreadSampler> launch;
    if (quillo.waitForStarted())
        launch = std::make_unique<InterfaceThreadSampler>(
            quillo.processId(), InterfaceThreadSampler::Since::firstWait);
    if (!launch)
        std::fprintf(stderr, "listening: %s did not start\n", qPrintable(program));
    else if (!processEventsUntil(restored, 60s))
        std::fprintf(stderr, "listening: the stored session was not restored within 60 s\n");
    else {
        Round measuredRound;
        measuredRound.launchToRefresh = double(sinceStart.nsecsElapsed()) / 1e6;
        processEventsUntil([] { return false; }, 1s);
        measuredRound.longestLaunchStretch = launch->finish();
        measuredRound.launchToLoop = launch->firstWaitMilliseconds().value_or(0);
        const auto launchThreads = threadCpuUses(quillo.processId());
        if (const auto interface = launchThreads.find(quillo.processId());
            interface != launchThreads.end())
            measuredRound.launchInterfaceCpu = interface->second.use.milliseconds();
        processEventsUntil([] { return false; }, 2s);
        measuredRound.idle = measureSpan(quillo.processId(), xServer, std::nullopt, copyq);
        measuredRound.cue = cue;

        const std::size_t connections = speechService.connections().size();
        auto sampler = std::make_unique<InterfaceThreadSampler>(quillo.processId());
        const double queuedAtTap = interfaceQueuedMilliseconds(quillo.processId());
        const auto tappedAt = std::chrono::steady_clock::now();
        tapRightControl(display);
        const QByteArray sentence
            = spokenEnglish(u"Greetings from Tokyo, with a check mark."_s, 16000);
        QByteArray speech;
        while (speech.size() < 16000 * 2 * 14)
            speech += sentence;
        const Speaker speaker(microphone, speech);
        // Listening: the speech service has heard a quarter of a second.
        if (processEventsUntil(
                [&] {
                    const auto all = speechService.connections();
                    return all.size() > connections && all.back().audio().size() >= 8000;
                },
                30s)) {
            // The floor: a plain recording of the same microphone, over the same span.
            QProcess floor;
            floor.setStandardOutputFile(QProcess::nullDevice());
            floor.start(u"parec"_s, {u"--raw"_s, u"--device=@DEFAULT_SOURCE@"_s});
            processEventsUntil([] { return false; }, 3s);
            measuredRound.longestInterfaceStretch = sampler->finish();
            measuredRound.firstDictationBlocked = sampler->blockedMilliseconds();
            measuredRound.firstDictationQueued
                = interfaceQueuedMilliseconds(quillo.processId()) - queuedAtTap;
            measuredRound.firstPressToCapture = streams.firstAfter(tappedAt);
            const qsizetype heard = speechService.connections().back().audio().size();
            measuredRound.listening = measureSpan(quillo.processId(), xServer,
                floor.state() == QProcess::Running ? std::optional(floor.processId())
                                                   : std::nullopt,
                copyq);
            floor.terminate();
            floor.waitForFinished();
            measuredRound.audioBytesPerSecond
                = double(speechService.connections().back().audio().size() - heard)
                / double(measured.count());
            round = measuredRound;
        } else {
            std::fprintf(stderr, "listening: the speech service heard no dictation within 30 s\n");
        }
        // The pipe source reads only while recording: the speech ends before the dictation.
        processEventsUntil([&] { return speaker.isDone(); }, 30s);
        tapRightControl(display);
        processEventsUntil([] { return false; }, 2s);
        if (round)
            round->laterStretches = measureLaterDictations(
                backend, quillo.processId(), display, microphone, sentence, streams);
    }
    quillo.terminate();
    if (!quillo.waitForFinished(10'000))
        quillo.kill();
    (void)keychain.deleteAuthToken();
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Two with the start cue on and two with it off.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const QString microphoneName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"fifo"_s;
    if (microphoneName != u"fifo"_s && microphoneName != u"null-sink"_s) {
        std::fprintf(stderr, "listening: the microphone is \"fifo\" or \"null-sink\"\n");
        return 2;
    }
    const Microphone microphone
        = microphoneName == u"fifo"_s ? Microphone::fifo : Microphone::nullSink;
    const QString program = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                     : QCoreApplication::applicationDirPath() + u"/quillo"_s;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "listening: no X display; run it inside scripts/headless-session\n");
        return 1;
    }
    const std::optional<qint64> xServer = socketPeerProcess(ConnectionNumber(display));
    std::optional<Room> room;
    if (microphone == Microphone::nullSink)
        room.emplace();
    DevelopmentBackend backend;
    SpeechServiceEmulator speechService;
    speechService.script.spokenWords = {u"Greetings"_s, u"from"_s, u"Tokyo"_s};
    QObject::connect(DevelopmentSpeechKeys::of(backend), &DevelopmentSpeechKeys::keyIssued,
        &speechService, &SpeechServiceEmulator::acceptKey);
    RecordStreams streams;
    // CopyQ idling beside the program, in a configuration folder of its own.
    QTemporaryDir copyqHome;
    QProcess copyq;
    QProcessEnvironment copyqEnvironment = QProcessEnvironment::systemEnvironment();
    copyqEnvironment.insert(u"XDG_CONFIG_HOME"_s, copyqHome.filePath(u"config"_s));
    copyqEnvironment.insert(u"XDG_DATA_HOME"_s, copyqHome.filePath(u"data"_s));
    copyq.setProcessEnvironment(copyqEnvironment);
    copyq.setStandardOutputFile(QProcess::nullDevice());
    copyq.setStandardErrorFile(QProcess::nullDevice());
    copyq.start(u"copyq"_s, QStringList());
    std::optional<qint64> copyqProcess;
    if (copyq.waitForStarted()) {
        copyqProcess = copyq.processId();
        processEventsUntil([] { return false; }, 3s);
    } else {
        std::fprintf(stderr,
            "listening: CopyQ is not installed (apt-get install copyq): no "
            "comparison with it\n");
    }

    std::vector<double> longestStretches;
    std::vector<double> launchStretches;
    std::vector<double> laterStretches;
    std::vector<double> laterStretchCpu;
    std::vector<double> laterStartCpu;
    std::vector<double> laterBusiestCpu;
    std::vector<double> laterEndCpu;
    std::vector<double> firstBlocked;
    std::vector<double> laterBlocked;
    std::vector<double> launchToLoop;
    std::vector<double> launchToRefresh;
    std::vector<double> launchInterfaceCpu;
    std::vector<double> idleTotals;
    std::vector<double> listeningTotals;
    std::vector<double> listeningHelpers;
    std::vector<double> floors;
    std::vector<double> interfaceWakeups;
    std::vector<double> interfaceMilliseconds;
    std::vector<double> xServerShares;
    // Press to capture, with the cue on [1] and off [0], for the launch's first dictation and
    // later ones.
    std::vector<double> firstPressToCapture[2];
    std::vector<double> laterPressToCapture[2];
    std::vector<double> interfaceShares;
    std::vector<double> soundClientShares;
    std::vector<double> runningHelperShares;
    std::vector<double> endedHelperShares;
    std::vector<double> copyqShares;
    std::vector<double> laterEndedHelpersCpu;
    std::vector<double> firstQueued;
    std::vector<double> laterQueued;
    std::optional<Round> last;
    for (int index = 0; index < rounds; ++index) {
        const bool cue = index % 2 == 0;
        const auto round = measureRound(backend, speechService, display, xServer, copyqProcess,
            program, microphone, cue, streams);
        if (!round) {
            std::fprintf(stderr, "listening: round %d did not reach listening\n", index + 1);
            continue;
        }
        const Span &listening = round->listening;
        const Stretch longestLater = round->laterStretches.empty()
            ? Stretch()
            : *std::max_element(round->laterStretches.begin(), round->laterStretches.end(),
                [](const Stretch &a, const Stretch &b) { return a.wall < b.wall; });
        char floor[32] = "did not run";
        if (listening.floor)
            std::snprintf(
                floor, sizeof floor, "%.2f%%", listening.floor->coreShare(measuredSeconds));
        std::printf("round %d: listening %.2f%% of a core (its helper programs %.2f%%); interface "
                    "thread %.1f wake-ups/s, "
                    "%.0f ms on a CPU per %.0f s; X server %.2f%%; parec %s; the interface "
                    "thread's longest stretch outside its wait, from the first tap through 3 s "
                    "of listening: %.1f ms; the longest of %zu later dictations', from the "
                    "tap through the insertion: %.1f ms (%.1f ms on a CPU, from %.0f ms after "
                    "the tap)\n",
            index + 1, listening.program.coreShare(measuredSeconds),
            listening.helpers.coreShare(measuredSeconds),
            listening.interface.wakeupsPerSecond(measuredSeconds),
            listening.interface.milliseconds(), measuredSeconds,
            listening.xServer.coreShare(measuredSeconds), floor, round->longestInterfaceStretch,
            round->laterStretches.size(), longestLater.wall, longestLater.cpu, longestLater.at);
        longestStretches.push_back(round->longestInterfaceStretch);
        for (const Stretch &stretch : round->laterStretches) {
            laterStretches.push_back(stretch.wall);
            laterStretchCpu.push_back(stretch.cpu);
            laterStartCpu.push_back(stretch.start);
            laterBusiestCpu.push_back(stretch.busiest);
            laterEndCpu.push_back(stretch.end);
            laterBlocked.push_back(stretch.blocked);
        }
        firstBlocked.push_back(round->firstDictationBlocked);
        firstQueued.push_back(round->firstDictationQueued);
        if (round->firstPressToCapture)
            firstPressToCapture[cue].push_back(*round->firstPressToCapture);
        for (const Stretch &stretch : round->laterStretches) {
            if (stretch.pressToCapture)
                laterPressToCapture[cue].push_back(*stretch.pressToCapture);
            laterEndedHelpersCpu.push_back(stretch.endedHelpersCpu);
            laterQueued.push_back(stretch.queued);
        }
        interfaceShares.push_back(listening.interface.coreShare(measuredSeconds));
        soundClientShares.push_back(listening.soundClient.coreShare(measuredSeconds));
        endedHelperShares.push_back(listening.endedHelpers.coreShare(measuredSeconds));
        runningHelperShares.push_back(
            (listening.helpers - listening.endedHelpers).coreShare(measuredSeconds));
        if (listening.copyq)
            copyqShares.push_back(listening.copyq->coreShare(measuredSeconds));
        launchStretches.push_back(round->longestLaunchStretch);
        launchToLoop.push_back(round->launchToLoop);
        launchToRefresh.push_back(round->launchToRefresh);
        launchInterfaceCpu.push_back(round->launchInterfaceCpu);
        idleTotals.push_back(round->idle.program.coreShare(measuredSeconds));
        listeningTotals.push_back(listening.program.coreShare(measuredSeconds));
        listeningHelpers.push_back(listening.helpers.coreShare(measuredSeconds));
        if (listening.floor)
            floors.push_back(listening.floor->coreShare(measuredSeconds));
        interfaceWakeups.push_back(listening.interface.wakeupsPerSecond(measuredSeconds));
        interfaceMilliseconds.push_back(listening.interface.milliseconds());
        if (xServer)
            xServerShares.push_back(listening.xServer.coreShare(measuredSeconds));
        last = round;
    }
    XCloseDisplay(display);
    copyq.terminate();
    if (!copyq.waitForFinished(10'000))
        copyq.kill();
    if (!last)
        return 1;

    std::printf("Microphone: %s\n",
        microphone == Microphone::fifo ? "the FIFO pipe source, fed 20 ms pieces"
                                       : "a null sink's monitor, remapped");
    std::printf("Each thread, over %.0f s (last round): %% of one core, wake-ups per second\n",
        measuredSeconds);
    std::printf("  %-18s %18s %18s\n", "thread", "idle", "listening");
    std::map<std::string, CpuUse> names = last->listening.threads;
    names.insert(last->idle.threads.begin(), last->idle.threads.end());
    for (const auto &[name, ignored] : names) {
        const auto idle = last->idle.threads.find(name);
        const auto listening = last->listening.threads.find(name);
        const CpuUse idleUse = idle == last->idle.threads.end() ? CpuUse() : idle->second;
        const CpuUse listeningUse
            = listening == last->listening.threads.end() ? CpuUse() : listening->second;
        std::printf("  %-18s %7.2f%% %6.1f/s %8.2f%% %6.1f/s\n", name.c_str(),
            idleUse.coreShare(measuredSeconds), idleUse.wakeupsPerSecond(measuredSeconds),
            listeningUse.coreShare(measuredSeconds),
            listeningUse.wakeupsPerSecond(measuredSeconds));
    }
    std::printf("speech service received %.0f bytes/s while listening (16 kHz mono 16-bit: "
                "32000)\n",
        last->audioBytesPerSecond);
    std::printf("first dictation after launch, the interface thread's longest stretch outside its "
                "wait: median %.1f ms, max %.1f ms over %zu rounds\n",
        median(longestStretches),
        *std::max_element(longestStretches.begin(), longestStretches.end()),
        longestStretches.size());
    if (!laterStretches.empty())
        std::printf("later dictation, the interface thread's longest stretch outside its wait "
                    "from the tap through the insertion: median %.1f ms, max %.1f ms over %zu "
                    "dictations, %td over 50 ms (issue 73: 54.0 and 50.4 ms in 2 of 14); the "
                    "thread's time on a CPU within it: median %.1f ms, max %.1f ms; over the "
                    "first 0.5 s from the tap: %s ms\n",
            median(laterStretches), *std::max_element(laterStretches.begin(), laterStretches.end()),
            laterStretches.size(),
            std::count_if(laterStretches.begin(), laterStretches.end(),
                [](double stretch) { return stretch > 50; }),
            median(laterStretchCpu),
            *std::max_element(laterStretchCpu.begin(), laterStretchCpu.end()),
            medianAndRange(laterStartCpu, 1).c_str());
    std::printf("the interface thread blocked in a wait for one peer's answer or another thread "
                "(a poll on one descriptor, a futex), per dictation: the first, from the tap "
                "through 3 s of listening: %s ms; later ones, from the tap through the insertion "
                "and the history record: %s ms\n",
        medianAndRange(firstBlocked, 1).c_str(), medianAndRange(laterBlocked, 1).c_str());
    if (!laterStretches.empty())
        std::printf("later dictation, the interface thread's time on a CPU in its busiest stretch: "
                    "%s ms; from the finishing tap through the insertion and the history record: "
                    "%s ms\n",
            medianAndRange(laterBusiestCpu, 1).c_str(), medianAndRange(laterEndCpu, 1).c_str());
    std::printf("signed-in launch, the interface thread's longest stretch outside its wait, from "
                "its first wait until 1 s after the session's renewal was asked: %s ms "
                "(issue 73: 87–307 ms)\n",
        medianAndRange(launchStretches, 1).c_str());
    std::printf("signed-in launch, the interface thread's time on a CPU from the start until 1 s "
                "after the session's renewal was asked: %s ms (issue 73: 283–393 ms with "
                "QUILLO_EXTRA_CA_CERTS, 92–112 ms signed out)\n",
        medianAndRange(launchInterfaceCpu, 0).c_str());
    std::printf("signed-in launch, from the start until the interface thread's first wait in its "
                "event loop: %s ms\n",
        medianAndRange(launchToLoop, 0).c_str());
    std::printf("signed-in launch, from the start until the backend was asked to renew the "
                "session: %s ms\n",
        medianAndRange(launchToRefresh, 0).c_str());
    std::printf("process idle: %s%% of a core\n", medianAndRange(idleTotals).c_str());

    // The figures of issues 63 and 73 were measured with the FIFO microphone and a release build.
    std::printf("While listening, median (lowest–highest) of the rounds, beside issue 63:\n");
    std::printf("  %-40s %-28s %s\n", "", "this run", "issue 63");
    std::printf("  %-40s %-28s %s\n", "program and helpers, % of a core (goal 1.5)",
        medianAndRange(listeningTotals).c_str(), "1.34–1.48 (issue 73)");
    std::printf("  %-40s %-28s %s\n", "  of which helper programs (encoder)",
        medianAndRange(listeningHelpers).c_str(), "0.29–0.33 (issue 73)");
    std::printf("  %-40s %-28s %s\n", "parec on the same microphone, % of a core",
        medianAndRange(floors).c_str(), "1.29");
    std::printf("  %-40s %-28s %s\n", "interface thread, wake-ups/s",
        medianAndRange(interfaceWakeups, 1).c_str(), "about 100");
    std::printf("  %-40s %-28s %s\n", "interface thread, ms on a CPU per 10 s",
        medianAndRange(interfaceMilliseconds, 0).c_str(), "176–218");
    std::printf(
        "  %-40s %-28s %s\n", "X server, % of a core", medianAndRange(xServerShares).c_str(), "-");

    std::printf("While listening, every process of ours beside parec and CopyQ in the same "
                "spans, %% of a core, median (lowest–highest) of the rounds:\n");
    const auto share = [](const char *label, const std::vector<double> &figures) {
        std::printf("  %-58s %s\n", label, medianAndRange(figures).c_str());
    };
    share("program, its threads and every program it started", listeningTotals);
    share("  interface thread", interfaceShares);
    share("  sound server's client thread", soundClientShares);
    share("  programs it started that run (the encoder)", runningHelperShares);
    share("  programs it started that ended (keychain, encoder)", endedHelperShares);
    share("parec recording the same microphone", floors);
    share("CopyQ idling", copyqShares);
    std::vector<double> ratios;
    for (std::size_t index = 0; index < std::min(listeningTotals.size(), floors.size()); ++index) {
        if (floors[index] > 0)
            ratios.push_back(listeningTotals[index] / floors[index]);
    }
    std::printf("  %-58s %s\n", "ratio of the program to parec (goal at most 2)",
        medianAndRange(ratios).c_str());
    std::printf("Per later dictation, from its tap until its history record: the programs it "
                "started and waited for, %s ms on a CPU\n",
        medianAndRange(laterEndedHelpersCpu, 1).c_str());
    std::printf("The interface thread off a CPU per dictation, ready to run but waiting for a "
                "core: the first, through 3 s of listening: %s ms; later ones: %s ms\n",
        medianAndRange(firstQueued, 1).c_str(), medianAndRange(laterQueued, 1).c_str());
    std::printf("Press to capture, from the tap until the sound server made the record stream, "
                "median and 95th percentile (n):\n");
    const auto latency = [](const char *label, const std::vector<double> &figures) {
        if (figures.empty()) {
            std::printf("  %-36s -\n", label);
            return;
        }
        std::printf("  %-36s %.1f ms, p95 %.1f ms (n = %zu)\n", label, median(figures),
            percentile(figures, 0.95), figures.size());
    };
    latency("start cue on, first after the launch", firstPressToCapture[1]);
    latency("start cue on, later", laterPressToCapture[1]);
    latency("start cue off, first after the launch", firstPressToCapture[0]);
    latency("start cue off, later", laterPressToCapture[0]);
    return 0;
}

// The dictation road's own latency on the application's real parts: PulseAudio capture from the
// FIFO microphone, the output muted through PulseAudio, the realtime client, the speech lease and
// the text client, against the speech-service emulator and the development backend, which run on
// a thread of their own and answer at once. It needs the headless desktop; run it with
//
//   scripts/headless-session build/dev/bin/quillo-benchmark-dictation-road [rounds] [cue-first]
//
// The presses are the calls the shortcut monitor makes on the main thread, made directly: no X11
// key event is involved. Each round waits 200 ms, then dictates 0.3 s of speech. The first
// dictation after the launch (the first press of the first pass: with the start cue off, or on
// with `cue-first`) is printed on its own, before the warm-up rounds; run the benchmark several
// times for its spread. Printed, as median and 95th percentile over the rounds of each writing
// style:
//
// - press to capture: from the first press (which begins the recording ahead of the session)
//   until the capture service's start has ended with the stream running; with the start cue off,
//   and for the "direct" style also with it on (the default), when capture waits for the cue's
//   end (its 200 ms and the output's latency) before it starts. Of it: how long the press's own
//   calls kept the
//   main thread; the time until the output's muting is asked for (the device listing and the
//   checks before it); how long the muting and the capture's start took from being asked for
//   until the sound server had answered (the main thread handles other events meanwhile); and
//   the time between the muting's answer and the capture's start being asked for. Beside it, the
//   main thread's CPU time over the same span (the benchmark sleeps in the event loop's wait
//   meanwhile, so this is the road's own work on that thread, which a busy machine does not
//   inflate) and every thread's.
// - finish to insertion: from the second press until the text is handed to the insertion
//   service, less the time spent awaiting the speech service's final transcript and the
//   backend's rewrite. What is subtracted holds the services' own work, the loopback and TLS,
//   and also the clients' own framing and parsing inside those calls; what remains is the rest
//   of the main thread's work: stopping the recording, the text processing around the rewrite,
//   the delivery and the history entry.

#include "Audio/DictationSystemAudioControlling.h"
#include "Composition/LocalDictationRoad.h"

#include "BenchmarkTiming.h"

#include "Fakes/EventLoop.h"
#include "Fakes/RealTimeFeeder.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Stopwatch = std::chrono::steady_clock;

// The CPU time every thread of the process has used so far.
std::chrono::nanoseconds processCpuTime()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What the wrappers below saw of the current round.
struct Marks
{
    Stopwatch::time_point systemAudioAsked;
    Stopwatch::duration systemAudioCall {};
    Stopwatch::time_point captureStartAsked;
    Stopwatch::duration captureStartCall {};
    Stopwatch::time_point captureStarted;
    std::chrono::nanoseconds mainThreadCpuAtCapture {};
    std::chrono::nanoseconds processCpuAtCapture {};
    Stopwatch::time_point textHandedOver;
    Stopwatch::duration awaited {};
};

Marks marks;

// Adds the time of one awaited call to the round's awaits.
class AwaitTimer
{
public:
    ~AwaitTimer() { marks.awaited += Stopwatch::now() - begun; }

private:
    const Stopwatch::time_point begun = Stopwatch::now();
};

class TimedCapture final : public DictationAudioCapturing
{
public:
    explicit TimedCapture(std::shared_ptr<DictationAudioCapturing> inner) : inner(std::move(inner))
    { }

    bool isRunning() const override { return inner->isRunning(); }
    bool isPrepared() const override { return inner->isPrepared(); }
    std::optional<AudioDeviceID> preferredInputDeviceID() const override
    {
        return inner->preferredInputDeviceID();
    }
    std::optional<AudioDeviceID> currentInputDeviceID() const override
    {
        return inner->currentInputDeviceID();
    }
    std::optional<AudioCaptureError> prewarm() override { return inner->prewarm(); }
    std::optional<AudioCaptureFailure> prepare() override { return inner->prepare(); }
    QCoro::Task<std::optional<AudioCaptureFailure>> start(AudioChunkHandler handler) override
    {
        const std::shared_ptr<DictationAudioCapturing> capture = inner;
        const Stopwatch::time_point called = Stopwatch::now();
        marks.captureStartAsked = called;
        auto failure = co_await capture->start(handler);
        marks.captureStarted = Stopwatch::now();
        marks.mainThreadCpuAtCapture = threadCpuTime();
        marks.processCpuAtCapture = processCpuTime();
        marks.captureStartCall = marks.captureStarted - called;
        co_return failure;
    }
    void stop() override { inner->stop(); }
    void shutdown() override { inner->shutdown(); }
    std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID) override
    {
        return inner->setPreferredInputDevice(deviceID);
    }
    void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) override
    {
        inner->updatePreferredInputDevice(deviceID);
    }

private:
    const std::shared_ptr<DictationAudioCapturing> inner;
};

class TimedSystemAudio final : public DictationSystemAudioControlling
{
public:
    explicit TimedSystemAudio(std::shared_ptr<DictationSystemAudioControlling> inner)
        : inner(std::move(inner))
    { }

    QCoro::Task<bool> applySystemAudioBehavior(SystemAudioBehavior behavior) override
    {
        const std::shared_ptr<DictationSystemAudioControlling> controller = inner;
        const Stopwatch::time_point called = Stopwatch::now();
        marks.systemAudioAsked = called;
        const bool applied = co_await controller->applySystemAudioBehavior(behavior);
        marks.systemAudioCall = Stopwatch::now() - called;
        co_return applied;
    }
    void restore() override { inner->restore(); }

private:
    const std::shared_ptr<DictationSystemAudioControlling> inner;
};

class TimedRealtimeClient final : public RealtimeTranscribing
{
public:
    explicit TimedRealtimeClient(std::shared_ptr<RealtimeTranscribing> inner)
        : inner(std::move(inner))
    {
        QObject::connect(this->inner.get(), &RealtimeTranscribing::transcriptChanged, this,
            &RealtimeTranscribing::transcriptChanged);
        QObject::connect(
            this->inner.get(), &RealtimeTranscribing::failed, this, &RealtimeTranscribing::failed);
    }

    void prepare() override { inner->prepare(); }
    void setContextTerms(QStringList terms) override { inner->setContextTerms(std::move(terms)); }
    void setTranslationTargetLanguage(std::optional<QString> languageCode) override
    {
        inner->setTranslationTargetLanguage(std::move(languageCode));
    }
    std::optional<RealtimeTranscriptionError> connect(const QString &apiKey) override
    {
        return inner->connect(apiKey);
    }
    QCoro::Task<std::optional<Failure<RealtimeTranscriptionError>>> waitUntilReady(
        std::stop_token token) override
    {
        return inner->waitUntilReady(std::move(token));
    }
    void append(const QByteArray &pcm) override { inner->append(pcm); }
    QCoro::Task<Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>> finish(
        std::stop_token token) override
    {
        const std::shared_ptr<RealtimeTranscribing> client = inner;
        const AwaitTimer timer;
        co_return co_await client->finish(std::move(token));
    }
    void close() override { inner->close(); }

private:
    const std::shared_ptr<RealtimeTranscribing> inner;
};

class TimedTextProcessing final : public CloudTextProcessing
{
public:
    explicit TimedTextProcessing(std::shared_ptr<CloudTextProcessing> inner)
        : inner(std::move(inner))
    { }

    QCoro::Task<Result<QString, CloudTextProcessingFailure>> processText(QString text,
        TextProcessingConfiguration configuration, QString sessionToken, QUuid requestID,
        std::stop_token token) override
    {
        const std::shared_ptr<CloudTextProcessing> client = inner;
        const AwaitTimer timer;
        co_return co_await client->processText(std::move(text), std::move(configuration),
            std::move(sessionToken), requestID, std::move(token));
    }

private:
    const std::shared_ptr<CloudTextProcessing> inner;
};

class TimedInserter final : public TextInserting
{
public:
    explicit TimedInserter(std::shared_ptr<TextInserting> inner) : inner(std::move(inner)) { }

    Result<TextInsertionContext, TextInsertionError> captureTarget() override
    {
        return inner->captureTarget();
    }
    QCoro::Task<std::optional<TextInsertionError>> insertText(QString text,
        std::shared_ptr<const TextInsertionTarget> target, std::stop_token token) override
    {
        marks.textHandedOver = Stopwatch::now();
        return inner->insertText(std::move(text), std::move(target), std::move(token));
    }

private:
    const std::shared_ptr<TextInserting> inner;
};

// A running thread with its event loop, stopped at the end of the scope.
struct ServiceThread
{
    ServiceThread()
    {
        // Emitted on the thread once its event dispatcher exists.
        QSemaphore started;
        QObject::connect(&thread, &QThread::started, [&started] { started.release(); });
        thread.start();
        started.acquire();
        QObject::disconnect(&thread, &QThread::started, nullptr, nullptr);
    }
    ~ServiceThread()
    {
        thread.quit();
        thread.wait();
    }

    QThread thread;
};

double milliseconds(Stopwatch::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double seconds(Stopwatch::time_point time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

struct Figures
{
    std::vector<double> pressToCapture;
    std::vector<double> mainThreadCpu;
    std::vector<double> processCpu;
    std::vector<double> pressCalls;
    std::vector<double> beforeSystemAudio;
    std::vector<double> systemAudioCall;
    std::vector<double> betweenSystemAudioAndCapture;
    std::vector<double> captureStartCall;
    std::vector<double> finishToInsertion;
    std::vector<double> awaited;
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[index];
}

// The breakdown of press to capture, as `print` below names it.
void printPress(const Figures &figures, void (*line)(const char *, const std::vector<double> &))
{
    line("press to capture running", figures.pressToCapture);
    line("  the main thread's CPU time meanwhile", figures.mainThreadCpu);
    line("  every thread's CPU time meanwhile", figures.processCpu);
    line("  of which: the press's own calls", figures.pressCalls);
    line("  of which: until the muting is asked", figures.beforeSystemAudio);
    line("  of which: muting the output", figures.systemAudioCall);
    line(
        "  of which: from the muting to the capture's start", figures.betweenSystemAudioAndCapture);
    line("  of which: the capture service's start", figures.captureStartCall);
}

void printOne(const char *label, const std::vector<double> &values)
{
    std::printf("  %-48s %7.2f ms\n", label, values.front());
}

void print(const char *label, const std::vector<double> &values)
{
    std::printf("  %-48s median %7.2f ms   p95 %7.2f ms\n", label, percentile(values, 0.5),
        percentile(values, 0.95));
}

// Handles events until `done` holds, sleeping in the event loop's wait between them (unlike
// `processEventsUntil`, whose bounded turns spin), so that the main thread's CPU time from the
// press is the road's own work; false after 10 s.
bool awaitWithoutSpinning(const std::function<bool()> &done)
{
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(10s);
    while (!done() && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// One dictation through the model; false when the road did not end with an insertion.
bool dictate(AppModel &model, DictationController &dictation, LocalDictationRoad &road,
    const QByteArray &speech, Figures *figures)
{
    const DictationState &state = model.dictationState();
    // The user's pause before a dictation: nothing of the previous one is left to do.
    processEventsUntil([] { return false; }, 200ms);
    const Stopwatch::time_point pressed = Stopwatch::now();
    const std::chrono::nanoseconds mainThreadCpu = threadCpuTime();
    const std::chrono::nanoseconds processCpu = processCpuTime();
    dictation.beginProvisionalRecording();
    dictation.handleShortcutPressed(ShortcutAction::dictation, seconds(pressed));
    const Stopwatch::duration pressCalls = Stopwatch::now() - pressed;
    dictation.handleShortcutReleased(ShortcutAction::dictation, seconds(Stopwatch::now()));
    if (!awaitWithoutSpinning(
            [&] { return state.phase().kind() == DictationPhase::Kind::listening; }))
        return false;
    const Marks started = marks;
    {
        RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
        processEventsUntil([&] { return feeder.isDone(); });
    }
    road.clock.advance(1s);

    marks.awaited = {};
    const Stopwatch::time_point finished = Stopwatch::now();
    dictation.handleShortcutPressed(ShortcutAction::dictation, seconds(finished));
    if (!processEventsUntil([&] { return state.phase().kind() == DictationPhase::Kind::inserted; }))
        return false;
    if (figures) {
        figures->pressToCapture.push_back(milliseconds(started.captureStarted - pressed));
        figures->mainThreadCpu.push_back(milliseconds(started.mainThreadCpuAtCapture - mainThreadCpu));
        figures->processCpu.push_back(milliseconds(started.processCpuAtCapture - processCpu));
        figures->pressCalls.push_back(milliseconds(pressCalls));
        figures->beforeSystemAudio.push_back(milliseconds(started.systemAudioAsked - pressed));
        figures->systemAudioCall.push_back(milliseconds(started.systemAudioCall));
        figures->betweenSystemAudioAndCapture.push_back(milliseconds(
            started.captureStartAsked - started.systemAudioAsked - started.systemAudioCall));
        figures->captureStartCall.push_back(milliseconds(started.captureStartCall));
        figures->finishToInsertion.push_back(
            milliseconds(marks.textHandedOver - finished - marks.awaited));
        figures->awaited.push_back(milliseconds(marks.awaited));
    }
    // The return to idle is timed from the next turn.
    processPendingEvents();
    road.clock.advance(850ms);
    processPendingEvents();
    return state.phase().kind() == DictationPhase::Kind::idle;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const bool cueFirst = argc > 2 && std::string_view(argv[2]) == "cue-first";
    constexpr int warmUpRounds = 3;
    if (qEnvironmentVariableIsEmpty("PULSE_MIC_FIFO")) {
        std::fprintf(
            stderr, "run it in the headless desktop: scripts/headless-session %s\n", argv[0]);
        return 2;
    }

    // The local services work on a thread of their own, never in the main thread's turns.
    ServiceThread serviceThread;
    LocalDictationRoad road(&serviceThread.thread);
    (void)road.preferences.set(PreferenceKey::audioCuesEnabled, false);
    (void)road.preferences.set(PreferenceKey::removeTrailingPeriod, true);
    AppModel::Services services = road.services();
    services.audioCapture = std::make_shared<TimedCapture>(services.audioCapture);
    DictationController::Services roadServices = road.dictationServices(services);
    RecordingPipeline::Services &recording = roadServices.recording;
    recording.systemAudio = std::make_shared<TimedSystemAudio>(recording.systemAudio);
    recording.makeRealtimeClient = [make = recording.makeRealtimeClient] {
        return std::make_shared<TimedRealtimeClient>(make());
    };
    roadServices.textProcessing
        = std::make_shared<TimedTextProcessing>(roadServices.textProcessing);
    roadServices.textInsertion = std::make_shared<TimedInserter>(roadServices.textInsertion);
    const auto dictation = addDictationRoad(services, std::move(roadServices), false);
    AppModel model(std::move(services));
    model.start();
    if (!road.waitUntilReady(model)) {
        std::fprintf(stderr, "no sound server or the account did not sign in\n");
        return 1;
    }
    const QByteArray speech
        = spokenEnglish(u"Hello from the road."_s, 16000).first(16000 * 2 * 3 / 10);

    std::printf("Dictation road, %d rounds per style; presses made by direct calls, not X11 keys\n",
        rounds);
    std::printf("(targets: press to capture < 20 ms with the start cue off, < 230 ms with it on; "
                "finish to insertion < 50 ms median, < 100 ms p95)\n");
    struct Pass
    {
        const char *style;
        bool startCue;
    };
    int status = 0;
    std::vector<Pass> passes {{"direct", false}, {"correction", false}, {"direct", true}};
    if (cueFirst)
        std::rotate(passes.begin(), passes.end() - 1, passes.end());
    bool launched = true;
    for (const auto [style, startCue] : passes) {
        (void)model.selectWritingStyle(QString::fromLatin1(style));
        model.setAudioCuesEnabled(startCue);
        Figures figures;
        bool ok = true;
        if (std::exchange(launched, false)) {
            Figures first;
            ok = dictate(model, *dictation, road, speech, &first);
            if (ok) {
                std::printf("first dictation after the launch, %s, start cue %s:\n", style,
                    startCue ? "on" : "off");
                printPress(first, printOne);
            }
        }
        for (int round = 0; ok && round < warmUpRounds + rounds; ++round)
            ok = dictate(
                model, *dictation, road, speech, round < warmUpRounds ? nullptr : &figures);
        if (!ok) {
            std::fprintf(stderr, "%s: a dictation did not end with an insertion (phase %d %s)\n",
                style, int(model.dictationState().phase().kind()),
                qPrintable(model.dictationState().phase().message()));
            status = 1;
            break;
        }
        std::printf("%s, start cue %s:\n", style, startCue ? "on" : "off");
        printPress(figures, print);
        print("finish to insertion, application's share", figures.finishToInsertion);
        print("  subtracted: awaiting speech service, backend", figures.awaited);
    }
    model.prepareForTermination();
    processPendingEvents();
    return status;
}

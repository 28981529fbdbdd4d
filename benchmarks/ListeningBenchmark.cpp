// What the real program costs while it listens, beside what it costs while it waits. Run it
// inside the headless desktop, from the build's bin folder:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-listening [rounds]
//
// Each round starts `quillo` signed in against the development backend and the speech-service
// emulator (as the desktop tests do), waits until the restored session has leased its first
// speech key and three seconds more, and measures every thread's CPU time over 10 s of idle. Then
// Right Ctrl is tapped through XTest, speech is fed into the FIFO microphone in real time, the
// voice bar shows, and every thread's CPU time is measured over 10 s of listening. A second tap
// finishes the dictation before the program is ended. Printed: each thread's share of a core and
// its wake-ups per second while idle and while listening (from the last round; threads of one
// name taken together), the process's total as the median over the rounds, and the audio the
// speech service received per second while listening.

#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Platform/Linux/SecretServiceStore.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/LocalProgramEnvironment.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RealTimeFeeder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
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

// What the threads of one name did over a measurement.
struct ThreadUse
{
    // Time on a CPU in nanoseconds, then as a share of one core in percent.
    double time = 0;
    // Times put on a CPU, then per second.
    double wakeups = 0;
};

// Each thread of `pid` since it started, by thread name.
std::map<std::string, ThreadUse> threadUses(qint64 pid)
{
    std::map<std::string, ThreadUse> uses;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + u"/comm"_s));
        QFile schedule(tasks.filePath(task + u"/schedstat"_s));
        if (!name.open(QIODevice::ReadOnly) || !schedule.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = schedule.readAll().trimmed().split(' ');
        ThreadUse &use = uses[name.readAll().trimmed().toStdString()];
        use.time += fields.value(0).toDouble();
        use.wakeups += fields.value(2).toDouble();
    }
    return uses;
}

// Each thread's share of a core and wake-ups per second over `duration`, measured now.
std::map<std::string, ThreadUse> shares(qint64 pid, std::chrono::seconds duration)
{
    const auto before = threadUses(pid);
    processEventsUntil([] { return false; }, duration);
    auto after = threadUses(pid);
    const double seconds = double(duration.count());
    for (auto &[name, use] : after) {
        const auto found = before.find(name);
        const ThreadUse earlier = found == before.end() ? ThreadUse() : found->second;
        use.time = (use.time - earlier.time) / (seconds * 1e9) * 100;
        use.wakeups = (use.wakeups - earlier.wakeups) / seconds;
    }
    return after;
}

double total(const std::map<std::string, ThreadUse> &threads)
{
    double sum = 0;
    for (const auto &[name, use] : threads)
        sum += use.time;
    return sum;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void tapRightControl(Display *display)
{
    const KeyCode key = XKeysymToKeycode(display, XK_Control_R);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
}

struct Round
{
    std::map<std::string, ThreadUse> idle;
    std::map<std::string, ThreadUse> listening;
    // What the speech service received per second while listening was measured.
    double audioBytesPerSecond = 0;
};

std::optional<Round> measureRound(
    DevelopmentBackend &backend, SpeechServiceEmulator &speechService, Display *display)
{
    QTemporaryDir home;
    const QString keychainService
        = u"app.quillo.mac.auth.benchmark-"_s + QUuid::createUuid().toString(QUuid::Id128);
    const QHash<QString, QString> variables
        = localProgramEnvironment(backend, speechService, keychainService, home);
    SecretServiceStore secrets;
    KeychainStore keychain(
        secrets, QuilloBackendRuntimeConfiguration::resolve(variables, nlohmann::json::object()));
    const QString token = DevelopmentAccounts::of(backend)->signIn(
        u"listening@example.com"_s, u"Listening Benchmark"_s);
    if (keychain.saveAuthToken(token))
        return std::nullopt;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s);
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    backend.clearRequests();
    QProcess quillo;
    quillo.setProcessEnvironment(environment);
    quillo.setStandardErrorFile(QProcess::nullDevice());
    quillo.start(QCoreApplication::applicationDirPath() + u"/quillo"_s);
    const auto leased = [&] {
        const auto requests = backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
            [](const auto &request) { return request.path == u"api/quillo/v1/speech/sessions"_s; });
    };
    std::optional<Round> round;
    if (quillo.waitForStarted() && processEventsUntil(leased, 60s)) {
        processEventsUntil([] { return false; }, 3s);
        Round measuredRound;
        measuredRound.idle = shares(quillo.processId(), measured);

        const std::size_t connections = speechService.connections().size();
        tapRightControl(display);
        const QByteArray sentence
            = spokenEnglish(u"Greetings from Tokyo, with a check mark."_s, 16000);
        QByteArray speech;
        while (speech.size() < 16000 * 2 * 14)
            speech += sentence;
        RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
        // Listening: the speech service has heard a quarter of a second.
        if (processEventsUntil(
                [&] {
                    const auto all = speechService.connections();
                    return all.size() > connections && all.back().audio().size() >= 8000;
                },
                30s)) {
            const qsizetype heard = speechService.connections().back().audio().size();
            measuredRound.listening = shares(quillo.processId(), measured);
            measuredRound.audioBytesPerSecond
                = double(speechService.connections().back().audio().size() - heard)
                / double(measured.count());
            round = measuredRound;
        }
        // The pipe source reads only while recording: the speech ends before the dictation.
        processEventsUntil([&] { return feeder.isDone(); }, 30s);
        tapRightControl(display);
        processEventsUntil([] { return false; }, 2s);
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "listening: no X display; run it inside scripts/headless-session\n");
        return 1;
    }
    DevelopmentBackend backend;
    SpeechServiceEmulator speechService;
    speechService.script.spokenWords = {u"Greetings"_s, u"from"_s, u"Tokyo"_s};
    QObject::connect(DevelopmentSpeechKeys::of(backend), &DevelopmentSpeechKeys::keyIssued,
        &speechService, &SpeechServiceEmulator::acceptKey);

    std::vector<double> idleTotals;
    std::vector<double> listeningTotals;
    std::optional<Round> last;
    for (int index = 0; index < rounds; ++index) {
        const auto round = measureRound(backend, speechService, display);
        if (!round) {
            std::fprintf(stderr, "listening: round %d did not reach listening\n", index + 1);
            continue;
        }
        idleTotals.push_back(total(round->idle));
        listeningTotals.push_back(total(round->listening));
        last = round;
    }
    XCloseDisplay(display);
    if (!last)
        return 1;

    std::printf("Each thread, over %lld s (last round): %% of one core, wake-ups per second\n",
        static_cast<long long>(measured.count()));
    std::printf("  %-18s %18s %18s\n", "thread", "idle", "listening");
    std::map<std::string, ThreadUse> names = last->listening;
    names.insert(last->idle.begin(), last->idle.end());
    for (const auto &[name, ignored] : names) {
        const auto idle = last->idle.find(name);
        const auto listening = last->listening.find(name);
        const ThreadUse idleUse = idle == last->idle.end() ? ThreadUse() : idle->second;
        const ThreadUse listeningUse
            = listening == last->listening.end() ? ThreadUse() : listening->second;
        std::printf("  %-18s %7.2f%% %6.1f/s %8.2f%% %6.1f/s\n", name.c_str(), idleUse.time,
            idleUse.wakeups, listeningUse.time, listeningUse.wakeups);
    }
    std::printf("speech service received %.0f bytes/s while listening (16 kHz mono 16-bit: "
                "32000)\n",
        last->audioBytesPerSecond);
    std::printf("process total, median of %zu rounds: idle %.2f%%, listening %.2f%% of a core "
                "(goal while listening: 2%%)\n",
        listeningTotals.size(), median(idleTotals), median(listeningTotals));
    return 0;
}

// The event-tap worker's cost per key event on its event thread: translating an X keycode,
// following the modifiers, routing and (for shortcuts) posting to the main thread. Prints the
// CPU time per event and the heap allocations made while measuring; typing that is no shortcut
// must not allocate at all.

#include "BenchmarkTiming.h"

#include "Dictation/HotKeys/HotKeyEventTapWorker.h"
#include "Platform/Linux/X11KeyTranslator.h"
#include "Shortcuts/ActionShortcuts.h"

#include <QCoreApplication>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace {

std::atomic<long long> allocations {0};

} // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

using namespace Quillo;

namespace {

// Keycodes of the usual evdev keymap.
const std::map<quint8, unsigned long> keymap {
    {24, XK_q},
    {25, XK_w},
    {26, XK_e},
    {27, XK_r},
    {28, XK_t},
    {29, XK_y},
    {30, XK_u},
    {31, XK_i},
    {32, XK_o},
    {33, XK_p},
    {38, XK_a},
    {39, XK_s},
    {40, XK_d},
    {41, XK_f},
    {42, XK_g},
    {43, XK_h},
    {44, XK_j},
    {45, XK_k},
    {46, XK_l},
    {52, XK_z},
    {53, XK_x},
    {54, XK_c},
    {55, XK_v},
    {56, XK_b},
    {57, XK_n},
    {58, XK_m},
    {65, XK_space},
    {36, XK_Return},
    {22, XK_BackSpace},
    {50, XK_Shift_L},
    {62, XK_Shift_R},
    {37, XK_Control_L},
    {105, XK_Control_R},
    {64, XK_Alt_L},
    {133, XK_Super_L},
};

constexpr quint8 shiftKey = 50;
constexpr quint8 controlKey = 37;
constexpr quint8 altKey = 64;
constexpr quint8 dKey = 40;

struct Figures
{
    double nanosecondsPerEvent;
    double allocationsPerEvent;
};

// Runs the presses and releases through translator and worker `rounds` times after a warm-up.
Figures measure(X11KeyTranslator &translator, HotKeyEventTapWorker &worker,
    const std::vector<std::pair<quint8, bool>> &keys, int rounds)
{
    const auto feed = [&] {
        for (const auto &[keycode, press] : keys) {
            if (const auto event = translator.translate(keycode, press))
                worker.handleKeyEvent(*event);
        }
    };
    for (int round = 0; round < 1000; ++round)
        feed();
    QCoreApplication::processEvents();

    const long long allocationsBefore = allocations;
    const std::chrono::nanoseconds started = threadCpuTime();
    for (int round = 0; round < rounds; ++round)
        feed();
    const double elapsed = double((threadCpuTime() - started).count());
    const double events = double(rounds) * double(keys.size());
    const Figures figures {elapsed / events, double(allocations - allocationsBefore) / events};
    QCoreApplication::processEvents();
    return figures;
}

std::shared_ptr<HotKeyEventTapWorker> makeWorker(const ActionShortcuts &shortcuts, int &batches)
{
    // Driven directly, as the tap would on the event thread; no thread is started.
    return HotKeyEventTapWorker::make({
        .tap = nullptr,
        .shortcuts = shortcuts,
        .askAnythingEnabled = false,
        .authorizationCheck = [] { return true; },
        .onActions = [&batches](const QList<RoutedShortcutEvent> &) { ++batches; },
        .clock = &SystemClock::shared(),
        .waits = {},
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    X11KeyTranslator translator;
    translator.setKeymap(8, 255, [](quint8 keycode) {
        const auto found = keymap.find(keycode);
        return found == keymap.end() ? 0ul : found->second;
    });

    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.translation.append(GlobalShortcut {
        quint16(2), ShortcutModifiers::control | ShortcutModifiers::option, QStringLiteral("D")});
    int batches = 0;
    const auto worker = makeWorker(shortcuts, batches);

    // Typing "Hello world" and a line break, with Shift for the capital and a held key's repeat.
    std::vector<std::pair<quint8, bool>> typing;
    const auto tap = [&typing](quint8 keycode) {
        typing.emplace_back(keycode, true);
        typing.emplace_back(keycode, false);
    };
    typing.emplace_back(shiftKey, true);
    tap(43);
    typing.emplace_back(shiftKey, false);
    for (const quint8 keycode : {26, 46, 46, 32, 65, 25, 32, 27, 46, 40, 36})
        tap(keycode);
    typing.emplace_back(22, true);
    typing.emplace_back(22, true);
    typing.emplace_back(22, false);

    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200000;
    const Figures steady = measure(translator, *worker, typing, rounds);
    std::printf("typing (no shortcut): %.1f ns CPU per key event, %.3f allocations per event\n",
        steady.nanosecondsPerEvent, steady.allocationsPerEvent);

    // Control + Option + D pressed and released: a routed batch posted per press and release.
    const std::vector<std::pair<quint8, bool>> shortcut {{controlKey, true}, {altKey, true},
        {dKey, true}, {dKey, false}, {altKey, false}, {controlKey, false}};
    const Figures firing = measure(translator, *worker, shortcut, rounds / 10);
    std::printf("shortcut fired: %.1f ns CPU per key event, %.3f allocations per event "
                "(batches delivered: %d)\n",
        firing.nanosecondsPerEvent, firing.allocationsPerEvent, batches);
    return steady.allocationsPerEvent == 0 ? 0 : 1;
}

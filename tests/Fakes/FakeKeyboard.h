#pragma once

#include "Platform/KeyEventPosting.h"
#include "Support/Clock.h"

#include <QList>

#include <chrono>
#include <functional>
#include <set>

namespace Quillo {

// A keyboard whose paste keys work like an application's: V pressed with Control (and Shift,
// when the test says the focused field wants it) calls `onPaste`. Every posted event is kept
// with the clock's uptime.
class FakeKeyboard final : public KeyEventPosting
{
public:
    struct Event
    {
        SyntheticKey key;
        bool down;
        std::chrono::nanoseconds at;
        bool operator==(const Event &) const = default;
    };

    explicit FakeKeyboard(Clock &clock) : clock(clock) { }

    bool canPost(SyntheticKey key) override { return !missingKeys.contains(key); }

    void post(SyntheticKey key, bool down) override
    {
        events.append({key, down, clock.uptime()});
        if (down)
            held.insert(key);
        else
            held.erase(key);
        if (onPost)
            onPost(key, down);
        if (key == SyntheticKey::v && down && held.contains(SyntheticKey::control) && onPaste)
            onPaste(held.contains(SyntheticKey::shift));
    }

    std::set<SyntheticKey> missingKeys;
    // Runs after each posted event.
    std::function<void(SyntheticKey, bool)> onPost;
    // Runs when V goes down with Control held; tells whether Shift was held too.
    std::function<void(bool)> onPaste;
    QList<Event> events;
    std::set<SyntheticKey> held;

private:
    Clock &clock;
};

} // namespace Quillo

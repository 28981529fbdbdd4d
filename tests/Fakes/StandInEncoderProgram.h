#pragma once

#include "Fakes/ScriptedEncoderProgram.h"

#include <QString>

#include <signal.h>

#include <chrono>

namespace Quillo {

// An encoder program that misbehaves: a script in its place that notes its process id, then
// hangs or fails as asked.
class StandInEncoderProgram : public ScriptedEncoderProgram
{
public:
    enum class Behaviour {
        // Never says it is ready.
        neverAnswers,
        // Says it is ready, then never reads the audio nor answers the finish.
        readyThenNeverReads,
        // Says it is ready, then stops (as SIGSTOP does).
        readyThenStops,
        // Fails before it is ready.
        failsAtOnce,
        // Says it is ready, then fails.
        readyThenFails,
    };

    // `responseLimit`: the archive's limit on the program's silence.
    StandInEncoderProgram(
        const QString &folder, Behaviour behaviour, std::chrono::milliseconds responseLimit)
        : ScriptedEncoderProgram(
            folder, QStringLiteral("stand-in-encoder"), body(behaviour), responseLimit)
    { }
    ~StandInEncoderProgram()
    {
        // Whatever the test saw, no stand-in outlives it.
        if (const auto process = started())
            ::kill(*process, SIGKILL);
    }

    // It was started and has exited and been waited for.
    bool isGone() const
    {
        const auto process = started();
        return process && ::kill(*process, 0) != 0;
    }

private:
    static QString body(Behaviour behaviour)
    {
        switch (behaviour) {
        case Behaviour::neverAnswers:
            return QStringLiteral("exec sleep 3600");
        case Behaviour::readyThenNeverReads:
            return QStringLiteral("printf r >&0\nexec sleep 3600");
        case Behaviour::readyThenStops:
            return QStringLiteral("printf r >&0\nkill -STOP $$\nexec sleep 3600");
        case Behaviour::failsAtOnce:
            return QStringLiteral("exit 1");
        case Behaviour::readyThenFails:
            return QStringLiteral("printf r >&0\nexit 1");
        }
        return {};
    }
};

} // namespace Quillo

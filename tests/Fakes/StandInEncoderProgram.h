#pragma once

#include "Audio/RecordingArchiveEncoderProgram.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace Quillo {

// An encoder program that misbehaves: a script in its place that notes its process id, then
// hangs or fails as asked.
class StandInEncoderProgram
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
        : script(folder + QStringLiteral("/stand-in-encoder"))
        , entered(folder + QStringLiteral("/stand-in-encoder.pid"))
        , program({script}, responseLimit)
    {
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\n%2\n")
                       .arg(entered, body(behaviour))
                       .toUtf8());
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ~StandInEncoderProgram()
    {
        // Whatever the test saw, no stand-in outlives it.
        if (const auto process = started())
            ::kill(*process, SIGKILL);
    }
    StandInEncoderProgram(const StandInEncoderProgram &) = delete;
    StandInEncoderProgram &operator=(const StandInEncoderProgram &) = delete;

    const RecordingArchiveEncoderProgram &encoder() const { return program; }
    // The stand-in's process, once it has started.
    std::optional<pid_t> started() const
    {
        QFile file(entered);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return pid_t(file.readAll().trimmed().toInt());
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

    const QString script;
    const QString entered;
    const RecordingArchiveEncoderProgram program;
};

} // namespace Quillo

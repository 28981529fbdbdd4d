/*
 * Writes an executable shell script when constructed and hands its path to a
 * RecordingArchiveEncoderProgram, so that a test chooses what the encoder program does. The script
 * leaves its process id in a file beside itself, which started() reads back.
 */
#pragma once

#include "Audio/RecordingArchiveEncoderProgram.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace Quillo {

// A shell script in the encoder program's place, in `folder`: it notes its process id, then runs
// `body`.
class ScriptedEncoderProgram
{
public:
    ScriptedEncoderProgram(const QString &folder, const QString &name, const QString &body,
        std::chrono::milliseconds responseLimit)
        : script(folder + u'/' + name)
        , entered(script + QStringLiteral(".pid"))
        , program({script}, responseLimit)
    {
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The id goes to a .part file that is then renamed, so started() finds either no file or a
        // whole number. A body that uses exec keeps the same id.
        file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\n%2\n")
                       .arg(entered, body)
                       .toUtf8());
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ScriptedEncoderProgram(const ScriptedEncoderProgram &) = delete;
    ScriptedEncoderProgram &operator=(const ScriptedEncoderProgram &) = delete;

    const RecordingArchiveEncoderProgram &encoder() const { return program; }
    // The script's process, once it has started.
    std::optional<pid_t> started() const
    {
        QFile file(entered);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return pid_t(file.readAll().trimmed().toInt());
    }

private:
    // The order matters: entered and program are both initialised from script.
    const QString script;
    const QString entered;
    const RecordingArchiveEncoderProgram program;
};

} // namespace Quillo

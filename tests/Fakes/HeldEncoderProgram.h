#pragma once

#include "Audio/RecordingArchiveEncoderProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <optional>

namespace Quillo {

// An encoder program that starts only once the test opens its gate: a script that notes its
// process id, waits for the gate file, then becomes the real encoder program.
class HeldEncoderProgram
{
public:
    explicit HeldEncoderProgram(const QString &folder)
        : script(folder + QStringLiteral("/held-encoder"))
        , entered(folder + QStringLiteral("/held-encoder.pid"))
        , gate(folder + QStringLiteral("/held-encoder.gate"))
        , program({script})
    {
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\n"
                                  "while [ ! -e '%2' ]; do sleep 0.01; done\nexec '%3'\n")
                       .arg(entered, gate,
                           QCoreApplication::applicationDirPath()
                               + QStringLiteral("/quillo-archive-encoder"))
                       .toUtf8());
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    const RecordingArchiveEncoderProgram &encoder() const { return program; }
    // The process waiting at the gate, once it has started.
    std::optional<pid_t> started() const
    {
        QFile file(entered);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return pid_t(file.readAll().trimmed().toInt());
    }
    void open() const { QFile(gate).open(QIODevice::WriteOnly); }

private:
    const QString script;
    const QString entered;
    const QString gate;
    const RecordingArchiveEncoderProgram program;
};

} // namespace Quillo

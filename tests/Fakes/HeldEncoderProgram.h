#pragma once

#include "Fakes/ScriptedEncoderProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace Quillo {

// An encoder program that starts only once the test opens its gate: a script that notes its
// process id, waits for the gate file, then becomes the real encoder program.
class HeldEncoderProgram : public ScriptedEncoderProgram
{
public:
    explicit HeldEncoderProgram(const QString &folder)
        : ScriptedEncoderProgram(folder, QStringLiteral("held-encoder"),
            QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done\nexec '%2'")
                .arg(gatePath(folder),
                    QCoreApplication::applicationDirPath()
                        + QStringLiteral("/quillo-archive-encoder")),
            RecordingArchiveEncoderProgram::defaultResponseLimit)
        , gate(gatePath(folder))
    { }

    void open() const { QFile(gate).open(QIODevice::WriteOnly); }

private:
    static QString gatePath(const QString &folder)
    {
        return folder + QStringLiteral("/held-encoder.gate");
    }

    const QString gate;
};

} // namespace Quillo

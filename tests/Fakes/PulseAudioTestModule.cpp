/*
 * Loads and unloads a PulseAudio module by running `pactl`, and asks the server about its clients
 * and streams the same way. The index that `pactl` prints on loading is the whole state: it is
 * empty while the module is not loaded, and unload() needs it to name the module.
 */
#include "Fakes/PulseAudioTestModule.h"

#include "Fakes/EventLoop.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace Quillo {

PulseAudioTestModule::PulseAudioTestModule(QString name, QStringList arguments)
    : name(std::move(name)), arguments(std::move(arguments))
{
    load();
}

PulseAudioTestModule::~PulseAudioTestModule()
{
    unload();
}

bool PulseAudioTestModule::load()
{
    if (isLoaded())
        return true;
    // A failed call gives an empty string, which leaves the module counted as not loaded.
    index = pactl(QStringList {u"load-module"_s, name} + arguments).trimmed();
    return isLoaded();
}

void PulseAudioTestModule::unload()
{
    if (!isLoaded())
        return;
    pactl({u"unload-module"_s, index});
    index.clear();
}

QString PulseAudioTestModule::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    process.waitForFinished(hangLimitMsecs);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

qsizetype PulseAudioTestModule::clientsOfProcess(qint64 pid)
{
    // Counts the property line in the listing, which appears once for a client of that process.
    return pactl({u"list"_s, u"clients"_s}).count(u"application.process.id = \"%1\""_s.arg(pid));
}

int PulseAudioTestModule::playingStreamCount()
{
    return int(
        pactl({u"list"_s, u"short"_s, u"sink-inputs"_s}).split(u'\n', Qt::SkipEmptyParts).size());
}

} // namespace Quillo

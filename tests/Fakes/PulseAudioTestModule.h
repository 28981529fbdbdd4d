#pragma once

#include <QString>
#include <QStringList>

namespace Quillo {

// A module of the headless session's PulseAudio (a second microphone, a device to unplug),
// loaded for one test with `pactl` and unloaded when the object goes.
class PulseAudioTestModule final
{
public:
    // Loads `name` with its module arguments ("source_name=x rate=44100").
    PulseAudioTestModule(QString name, QStringList arguments);
    ~PulseAudioTestModule();

    PulseAudioTestModule(const PulseAudioTestModule &) = delete;
    PulseAudioTestModule &operator=(const PulseAudioTestModule &) = delete;

    bool isLoaded() const { return !index.isEmpty(); }
    // Plugs the device in again; true when it loaded.
    bool load();
    // Unplugs it; harmless when not loaded.
    void unload();

    // Runs `pactl` with `arguments` and gives its standard output.
    static QString pactl(const QStringList &arguments);
    // How many clients of the session's server the process `pid` has open.
    static qsizetype clientsOfProcess(qint64 pid);
    // How many streams play to the server's sinks now.
    static int playingStreamCount();

private:
    const QString name;
    const QStringList arguments;
    QString index;
};

} // namespace Quillo

#pragma once

#include "Platform/AudioStreamPlayer.h"

#include <QObject>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace Quillo {

// Plays through Qt Multimedia (GStreamer), on the default sound output, from a buffer in memory:
// the player itself never opens a connection. Lives in a module of its own, loaded by
// Platform/Linux/MediaPlayerModule.
class QMediaPlayerStreamPlayer final
    : public QObject
    , public AudioStreamPlayer
{
    Q_OBJECT

public:
    QMediaPlayerStreamPlayer();
    ~QMediaPlayerStreamPlayer() override;

    void play(QByteArray audio, std::function<void(AudioPlaybackEnd)> ended) override;
    void pause() override;

private:
    void end(AudioPlaybackEnd how);

    QAudioOutput *output;
    QMediaPlayer *player;
    QBuffer *buffer = nullptr;
    std::function<void(AudioPlaybackEnd)> ended;
};

} // namespace Quillo

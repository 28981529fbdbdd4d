#pragma once

#include "Platform/AudioStreamPlayer.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;

namespace Quillo {

// Streams through Qt Multimedia (GStreamer), on the default sound output. Lives in a module of
// its own, loaded by Platform/Linux/MediaPlayerModule.
class QMediaPlayerStreamPlayer final
    : public QObject
    , public AudioStreamPlayer
{
    Q_OBJECT

public:
    QMediaPlayerStreamPlayer();
    ~QMediaPlayerStreamPlayer() override;

    void play(const QUrl &url, std::function<void()> finished) override;
    void pause() override;

private:
    QAudioOutput *output;
    QMediaPlayer *player;
};

} // namespace Quillo

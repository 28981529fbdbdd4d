#include "QMediaPlayerStreamPlayer.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>

#include <utility>

namespace Quillo {

QMediaPlayerStreamPlayer::QMediaPlayerStreamPlayer()
    : output(new QAudioOutput(this)), player(new QMediaPlayer(this))
{
    player->setAudioOutput(output);
    // Queued: the owner may destroy this player when it hears of the end.
    connect(
        player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                end(AudioPlaybackEnd::finished);
            else if (status == QMediaPlayer::InvalidMedia)
                end(AudioPlaybackEnd::failed);
        },
        Qt::QueuedConnection);
    connect(
        player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error) {
            if (error != QMediaPlayer::NoError)
                end(AudioPlaybackEnd::failed);
        },
        Qt::QueuedConnection);
}

QMediaPlayerStreamPlayer::~QMediaPlayerStreamPlayer()
{
    // The player lets go of its source before the buffer goes.
    player->stop();
    player->setSourceDevice(nullptr);
}

void QMediaPlayerStreamPlayer::play(QByteArray audio, std::function<void(AudioPlaybackEnd)> ended)
{
    this->ended = std::move(ended);
    buffer = new QBuffer(this);
    buffer->setData(std::move(audio));
    buffer->open(QIODevice::ReadOnly);
    // The name only hints at the container; nothing is read from an address.
    player->setSourceDevice(buffer, QUrl(QStringLiteral("recording.m4a")));
    player->play();
}

void QMediaPlayerStreamPlayer::pause()
{
    player->pause();
}

void QMediaPlayerStreamPlayer::end(AudioPlaybackEnd how)
{
    if (!ended)
        return;
    // Runs once: whatever the player reports afterwards belongs to a playback already over.
    const auto report = std::exchange(ended, nullptr);
    report(how);
}

} // namespace Quillo

// The module's entry point (AudioStreamPlayer.h names it).
extern "C" __attribute__((visibility("default"))) Quillo::AudioStreamPlayer *
quillo_make_audio_stream_player()
{
    return new Quillo::QMediaPlayerStreamPlayer;
}
static_assert(
    std::is_same_v<decltype(&quillo_make_audio_stream_player), Quillo::MakeAudioStreamPlayer>);

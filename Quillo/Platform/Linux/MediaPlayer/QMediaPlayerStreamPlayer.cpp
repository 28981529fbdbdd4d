#include "QMediaPlayerStreamPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace Quillo {

QMediaPlayerStreamPlayer::QMediaPlayerStreamPlayer()
    : output(new QAudioOutput(this)), player(new QMediaPlayer(this))
{
    player->setAudioOutput(output);
}

QMediaPlayerStreamPlayer::~QMediaPlayerStreamPlayer() = default;

void QMediaPlayerStreamPlayer::play(const QUrl &url, std::function<void()> finished)
{
    // Queued: the owner may destroy this player when it hears of the end.
    connect(
        player, &QMediaPlayer::mediaStatusChanged, this,
        [finished = std::move(finished)](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                finished();
        },
        Qt::QueuedConnection);
    player->setSource(url);
    player->play();
}

void QMediaPlayerStreamPlayer::pause()
{
    player->pause();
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

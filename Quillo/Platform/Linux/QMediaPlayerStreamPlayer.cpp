/*
 * Plays a URL through a QMediaPlayer and its QAudioOutput, both children of this object and
 * destroyed with it; play() also arranges the call that reports the end.
 */
#include "Platform/Linux/QMediaPlayerStreamPlayer.h"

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
    // Set after connecting, so that no status change of the new source is missed.
    player->setSource(url);
    player->play();
}

void QMediaPlayerStreamPlayer::pause()
{
    player->pause();
}

} // namespace Quillo

#pragma once

#include "Platform/AudioStreamPlayer.h"

#include <QList>

#include <memory>

namespace Quillo {

// Players that only remember what they were asked; the test ends a playback with finish() or
// fail().
class FakeAudioStreamPlayers
{
public:
    struct Played
    {
        QByteArray audio;
        std::function<void(AudioPlaybackEnd)> ended;
        bool paused = false;
        bool alive = true;
    };

    // None while `unavailable` (as when the player module cannot be loaded).
    AudioStreamPlayerFactory factory()
    {
        return [this]() -> std::unique_ptr<AudioStreamPlayer> {
            if (unavailable)
                return nullptr;
            return std::make_unique<Player>(*this);
        };
    }
    // The latest playback reaches its end.
    void finish() { played.last()->ended(AudioPlaybackEnd::finished); }
    // The latest playback cannot be played.
    void fail() { played.last()->ended(AudioPlaybackEnd::failed); }

    QList<std::shared_ptr<Played>> played;
    bool unavailable = false;

private:
    class Player final : public AudioStreamPlayer
    {
    public:
        explicit Player(FakeAudioStreamPlayers &owner) : owner(owner) { }
        ~Player() override
        {
            if (current)
                current->alive = false;
        }
        void play(QByteArray audio, std::function<void(AudioPlaybackEnd)> ended) override
        {
            current = std::make_shared<Played>(Played {std::move(audio), std::move(ended)});
            owner.played.append(current);
        }
        void pause() override
        {
            if (current)
                current->paused = true;
        }

    private:
        FakeAudioStreamPlayers &owner;
        std::shared_ptr<Played> current;
    };
};

} // namespace Quillo

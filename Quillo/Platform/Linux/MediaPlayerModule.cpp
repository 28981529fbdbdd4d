/*
 * Sets up the player module at the first request and has its factory make a new player for each
 * call.
 */
#include "Platform/Linux/MediaPlayerModule.h"

#include "Support/LoadableModule.h"

using namespace Qt::StringLiterals;

namespace Quillo {

std::unique_ptr<AudioStreamPlayer> MediaPlayerModule::makePlayer()
{
    static LoadableModule module(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_MEDIA_PLAYER_MODULE_NAME)),
        makeAudioStreamPlayerSymbol, u"media_player_module_missing"_s);
    const auto make = reinterpret_cast<MakeAudioStreamPlayer>(module.entryPoint());
    // Without the factory's symbol there is nothing to call.
    if (!make)
        return nullptr;
    return std::unique_ptr<AudioStreamPlayer>(make());
}

} // namespace Quillo

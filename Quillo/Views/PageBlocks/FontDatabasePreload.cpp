/*
 * Starts the reading thread in the constructor; the std::jthread member joins it on destruction.
 */
#include "Views/PageBlocks/FontDatabasePreload.h"

#include <QFontDatabase>

namespace Quillo {

FontDatabasePreload::FontDatabasePreload()
    : reader([] { static_cast<void>(QFontDatabase::families()); })
{ }

FontDatabasePreload::~FontDatabasePreload() = default;

} // namespace Quillo

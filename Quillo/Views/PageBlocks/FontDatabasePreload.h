#pragma once

#include <thread>

namespace Quillo {

// Reads the desktop's fonts into Qt's font database on a thread of its own, from construction
// on: the list of every installed font (fontconfig's configuration and caches, read from disk)
// takes tens of milliseconds, which the interface thread would otherwise spend inside the first
// text it measures, while it builds the first window. Qt's font database serves every thread
// under a lock of its own, so a text measured meanwhile waits for the reading it would have done
// itself. Made after the application object and gone before it: destruction waits for the reading
// to end, since it fills the application's font database.
class FontDatabasePreload
{
public:
    FontDatabasePreload();
    ~FontDatabasePreload();

    FontDatabasePreload(const FontDatabasePreload &) = delete;
    FontDatabasePreload &operator=(const FontDatabasePreload &) = delete;

private:
    std::jthread reader;
};

} // namespace Quillo

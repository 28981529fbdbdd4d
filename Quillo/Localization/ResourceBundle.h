#pragma once

#include <QString>

namespace Quillo {

// The program's bundle of read-only resources: the <locale>.lproj string tables and Info.json.
class ResourceBundle
{
public:
    ResourceBundle() = delete;

    // The installed resource folder, ../share/quillo beside the executable's folder, unless a
    // test has chosen another one; empty before the application object exists.
    static QString directory();
    // Test seam; an empty path restores the installed folder.
    static void setDirectory(const QString &directory);
};

} // namespace Quillo

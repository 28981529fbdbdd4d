#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Every folder of ours is made here: created 0700, an existing one that others could enter
// closed to them, and a symbolic link (or anything but a folder of this user's) where one belongs
// refused, never followed. The folders above ours are the user's and are left as they are.
namespace Quillo::PrivateFolder {

// What `open` does with an existing folder of this user's that others could enter.
enum class Exposed {
    // Closes it to them: a folder inside the user's own.
    close,
    // Refuses it: a folder in a place every user shares, where what others put in it while it
    // was open may be there still.
    refuse,
};

// Opens the folder `name` inside the open folder `parent` (or AT_FDCWD with an absolute name),
// creating it when missing; -1 when it is refused or cannot be made. Every change goes through
// the opened folder itself, so a link put in its place meanwhile changes nothing.
int open(int parent, const QByteArray &name, Exposed exposed = Exposed::close);

// Makes the folders `ours` (one name, or several joined by "/") inside the user's folder
// `userFolder`, which is made with the usual permissions when missing. The innermost folder's
// path; none when one of ours is refused (logged) or a folder cannot be made.
std::optional<QString> make(const QString &userFolder, QStringView ours);

// Logs that the folder at `path` was refused, once per path: a refused folder stays refused,
// and every use would say so again.
void logRefused(const QString &path);

} // namespace Quillo::PrivateFolder

#pragma once

#include <QString>

class QMessageBox;

namespace Quillo {

// A warning that something the user asked for failed: titled "Quillo", with an OK button, above
// every window of the application until it is closed. Showing it waits for nothing, so the
// event handling that raised it (a menu's row, a signal) returns at once. Its text is that of a
// localization key, in the language of the moment, even when the language changes while it is
// open.
class ErrorNotice
{
public:
    ErrorNotice() = delete;

    // Shows the notice with the text of localization `key`; it goes away once closed.
    static QMessageBox *show(const QString &key);
};

} // namespace Quillo

#pragma once

#include "App/QuilloAccountDeletionState.h"
#include "Backend/QuilloAccountError.h"

#include <QString>

#include <optional>

namespace Quillo {

// What the account deletion sheet shows for the deletion flow's state: the page, its texts and
// which of its controls act. The flow answers for the typed code and the timeline's date whether
// the code may be submitted and how long a resend must wait; the sheet hands those answers in.
struct AccountDeletionSheetContent
{
    struct State
    {
        QuilloAccountDeletionState deletion {};
        std::optional<QuilloAccountDeletionError> error {};
        QString email {};
        bool codeAccepted = false;
        // Whole seconds.
        int resendDelay = 0;
    };

    enum class Page { none, notice, verification, deleting, success };
    // Under the code field: the request in flight, the link, or the wait before it.
    enum class Resend { sending, link, countdown };

    static AccountDeletionSheetContent of(const State &state);
    // Whether `deletion` shows the code entry, which runs on the timeline.
    static bool showsCodeEntry(const QuilloAccountDeletionState &deletion);

    Page page = Page::none;
    // A code request is in flight: the notice's and the verification page's controls wait.
    bool requesting = false;
    // The localized error line of the notice and verification pages.
    std::optional<QString> error;
    // Verification page: whom the code went to, and what the resend row shows.
    QString sentLine;
    Resend resend = Resend::link;
    QString resendCountdown;
    bool sendEnabled = false;
    bool codeFieldEnabled = false;
    bool cancelEnabled = false;
    bool deleteEnabled = false;
    // Success page: the user must still revoke the sign-in with Apple.
    bool showsAppleNotice = false;
    // Escape and closing the sheet act on every page but the deleting one.
    bool dismissible = false;

    friend bool operator==(const AccountDeletionSheetContent &, const AccountDeletionSheetContent &)
        = default;
};

} // namespace Quillo

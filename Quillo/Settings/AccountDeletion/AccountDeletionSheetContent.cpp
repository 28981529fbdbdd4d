/*
 * Turns a snapshot of the deletion flow into a plain value naming the sheet's page, its texts and
 * the controls that act. of() settles the idle, deleting and deleted kinds itself and passes the
 * code entry to showCodeEntry(), which reads the requesting flag that of() must have set before.
 * Fields that a branch leaves alone keep the struct's defaults, so a control is off unless a
 * branch turns it on.
 */
#include "Settings/AccountDeletion/AccountDeletionSheetContent.h"

#include "Localization/L10n.h"

#include <QLocale>

namespace Quillo {

namespace {

using Kind = QuilloAccountDeletionState::Kind;

void showCodeEntry(
    AccountDeletionSheetContent &content, const AccountDeletionSheetContent::State &state)
{
    using Resend = AccountDeletionSheetContent::Resend;
    content.page = AccountDeletionSheetContent::Page::verification;
    content.sentLine = L10n::format(u"account.deletion.verify.sent", {state.email});
    content.codeFieldEnabled = !content.requesting;
    content.cancelEnabled = !content.requesting;
    content.deleteEnabled = !content.requesting && state.codeAccepted;
    if (content.requesting) {
        content.resend = Resend::sending;
    } else if (state.resendDelay < 1) {
        // A delay of 0 or less offers the link at once, while a delay of 1 still counts down, so
        // the countdown never reads zero.
        content.resend = Resend::link;
    } else {
        content.resend = Resend::countdown;
        content.resendCountdown = L10n::format(u"account.deletion.verify.resend_in",
            {QLocale(L10n::localeIdentifier()).toString(state.resendDelay)});
    }
}

} // namespace

AccountDeletionSheetContent AccountDeletionSheetContent::of(const State &state)
{
    AccountDeletionSheetContent content;
    const QuilloAccountDeletionState &deletion = state.deletion;
    // Set before the switch because several kinds return from inside it.
    content.dismissible = deletion.kind() != Kind::deleting;
    switch (deletion.kind()) {
    case Kind::idle:
        return content;
    case Kind::deleting:
        content.page = Page::deleting;
        return content;
    case Kind::deleted:
        content.page = Page::success;
        content.showsAppleNotice = deletion.requiresAppleAction();
        return content;
    case Kind::notice:
    case Kind::requestingCode:
    case Kind::awaitingCode:
        break;
    }
    content.requesting = deletion.kind() == Kind::requestingCode;
    if (state.error)
        content.error = localizedDescription(*state.error);
    // A request that already has a challenge is a resend and stays on the code entry; a first
    // request has none and stays on the notice.
    if (showsCodeEntry(deletion)) {
        showCodeEntry(content, state);
        return content;
    }
    content.page = Page::notice;
    content.sendEnabled = !content.requesting;
    // Unlike on the code entry, Cancel stays enabled here while a code is being requested.
    content.cancelEnabled = true;
    return content;
}

bool AccountDeletionSheetContent::showsCodeEntry(const QuilloAccountDeletionState &deletion)
{
    return deletion.kind() == Kind::awaitingCode
        || (deletion.kind() == Kind::requestingCode && deletion.challenge());
}

} // namespace Quillo

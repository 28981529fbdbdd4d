/*
 * Turns the account status into layout and menu decisions; while submitting, a non-empty email
 * keeps the sidebar and an empty one gives the sign-in screen.
 */
#include "MainWindow/Navigation/MainWindowPresentation.h"

namespace Quillo {

bool showsSidebarLayout(QuilloAccountStatus status, const QString &accountEmail)
{
    return status == QuilloAccountStatus::signedIn
        || (status == QuilloAccountStatus::submitting && !accountEmail.isEmpty());
}

bool closesAccountMenu(QuilloAccountStatus status)
{
    return status != QuilloAccountStatus::submitting && status != QuilloAccountStatus::signedIn;
}

} // namespace Quillo

#pragma once

#include "Backend/QuilloAccountStatus.h"

#include <QString>

namespace Quillo {

// Whether the main window shows the sidebar and the pages rather than the sign-in screen: when
// signed in, and while a sign-in completes for an account already on screen.
bool showsSidebarLayout(QuilloAccountStatus status, const QString &accountEmail);

// Whether an account-status change closes an open account menu at once: every status that
// leaves no one signed in.
bool closesAccountMenu(QuilloAccountStatus status);

} // namespace Quillo

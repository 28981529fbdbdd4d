#pragma once

#include <QStringView>

namespace Quillo {

// The form of the backend's record identifiers (accounts, sign-in transactions, deletion
// challenges, audit and feedback references): exactly 15 characters (grapheme clusters), each
// lower-case or numeric. Replies naming a record in any other form are refused, because these
// ids later name folders and Keychain accounts.
bool isServerRecordIdentifier(QStringView text);

} // namespace Quillo

#pragma once

#include "Backend/QuilloAccountSession.h"

#include <QObject>

#include <optional>

namespace Quillo {

// The personal vocabulary store as the account flows see it: it follows every account change.
// Used on the main thread only, where it also signals.
class VocabularySessionUpdating : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Switches to the given account's vocabulary, or empties the store when signed out. Never
    // fails.
    virtual void updateSession(const std::optional<QuilloAccountSession> &session) = 0;
    // Deletes the cached vocabulary of the account held, after the server deleted the account.
    virtual void removeCachedSnapshot() = 0;

Q_SIGNALS:
    // The backend refused the account token to a vocabulary request.
    void unauthorized();
};

} // namespace Quillo

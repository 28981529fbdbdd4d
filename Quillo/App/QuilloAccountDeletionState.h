#pragma once

#include "App/ActiveAccountDeletionChallenge.h"

#include <optional>
#include <utility>

namespace Quillo {

// Where an account deletion stands, as the model publishes it and the deletion sheet shows it.
class QuilloAccountDeletionState
{
public:
    enum class Kind {
        // The code request runs; a resend carries the challenge it replaces.
        requestingCode,
        // A code was sent; the user types it.
        awaitingCode,
        // The delete request runs.
        deleting,
        // The account is gone.
        deleted,
        // No deletion in progress.
        idle,
        // The consequences are explained and the code is offered.
        notice,
    };

    QuilloAccountDeletionState() = default;

    static QuilloAccountDeletionState requestingCode(
        std::optional<ActiveAccountDeletionChallenge> previous)
    {
        return {Kind::requestingCode, std::move(previous)};
    }
    static QuilloAccountDeletionState awaitingCode(ActiveAccountDeletionChallenge challenge)
    {
        return {Kind::awaitingCode, std::move(challenge)};
    }
    static QuilloAccountDeletionState deleting(ActiveAccountDeletionChallenge challenge)
    {
        return {Kind::deleting, std::move(challenge)};
    }
    static QuilloAccountDeletionState deleted(bool requiresAppleAction)
    {
        QuilloAccountDeletionState state(Kind::deleted, std::nullopt);
        state.m_requiresAppleAction = requiresAppleAction;
        return state;
    }
    static QuilloAccountDeletionState idle() { return {}; }
    static QuilloAccountDeletionState notice() { return {Kind::notice, std::nullopt}; }

    Kind kind() const { return m_kind; }
    // The challenge of awaitingCode and deleting, the replaced one of requestingCode.
    const std::optional<ActiveAccountDeletionChallenge> &challenge() const { return m_challenge; }
    // Only when deleted: the user must still revoke the sign-in at Apple.
    bool requiresAppleAction() const { return m_requiresAppleAction; }

    bool operator==(const QuilloAccountDeletionState &) const = default;

private:
    QuilloAccountDeletionState(Kind kind, std::optional<ActiveAccountDeletionChallenge> challenge)
        : m_kind(kind), m_challenge(std::move(challenge))
    { }

    Kind m_kind = Kind::idle;
    std::optional<ActiveAccountDeletionChallenge> m_challenge;
    bool m_requiresAppleAction = false;
};

} // namespace Quillo

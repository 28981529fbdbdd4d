#pragma once

#include "Vocabulary/DictationVocabulary.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <QMetaMethod>

#include <vector>

namespace Quillo {

// A vocabulary store that follows the account, keeping every session it was handed and counting
// the cache removals asked of it, and hands dictations the terms a test gives it. The test plays
// a 401 by emitting `unauthorized`.
class FakeVocabularyStore final
    : public VocabularySessionUpdating
    , public DictationVocabulary
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override
    {
        sessions.push_back(session);
    }

    void removeCachedSnapshot() override { ++cacheRemovals; }

    // The session last handed in; none before the first update.
    std::optional<QuilloAccountSession> currentSession() const
    {
        return sessions.empty() ? std::nullopt : sessions.back();
    }

    QStringList contextTerms() const override { return terms; }

    // How many receivers a 401 reaches.
    int unauthorizedReceivers() const
    {
        const QByteArray signal = '2'
            + QMetaMethod::fromSignal(&VocabularySessionUpdating::unauthorized).methodSignature();
        return receivers(signal.constData());
    }

    std::vector<std::optional<QuilloAccountSession>> sessions;
    QStringList terms;
    int cacheRemovals = 0;
};

} // namespace Quillo

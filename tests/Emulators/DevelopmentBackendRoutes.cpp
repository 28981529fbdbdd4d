/*
 * Puts the routes of each product area on a backend and makes account deletion clear the user's
 * data in the other areas.
 */
#include "Emulators/DevelopmentBackendRoutes.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Emulators/DevelopmentVocabularies.h"

namespace Quillo {

void installProductRoutes(DevelopmentBackend &backend)
{
    installAccountRoutes(backend);
    installTextRoutes(backend);
    installAskRoutes(backend);
    installFeedbackRoutes(backend);
    installSpeechRoutes(backend);
    installHistoryRoutes(backend);
    installVocabularyRoutes(backend);

    // A deleted account takes its history, with the audio, and its vocabulary along.
    DevelopmentHistory *history = DevelopmentHistory::of(backend);
    // Looked up after the routes are installed. The handler uses both pointers unchecked, so they
    // must exist by now and stay alive while the connection does, which is until the backend goes.
    DevelopmentVocabularies *vocabularies = DevelopmentVocabularies::of(backend);
    QObject::connect(DevelopmentAccounts::of(backend), &DevelopmentAccounts::accountDeleted,
        &backend, [history, vocabularies](const QString &userID) {
            history->removeUser(userID);
            vocabularies->removeUser(userID);
        });
}

} // namespace Quillo

#include "Emulators/DevelopmentBackendRoutes.h"

#include "Emulators/DevelopmentBackend.h"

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
}

} // namespace Quillo

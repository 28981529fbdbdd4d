#pragma once

namespace Quillo {

class DevelopmentBackend;

// Each product area installs its routes on the development backend from a file of its own
// (DevelopmentBackend<Area>Routes.cpp); installProductRoutes calls them all.
void installAccountRoutes(DevelopmentBackend &backend);
void installTextRoutes(DevelopmentBackend &backend);
void installAskRoutes(DevelopmentBackend &backend);
void installFeedbackRoutes(DevelopmentBackend &backend);
void installSpeechRoutes(DevelopmentBackend &backend);
void installHistoryRoutes(DevelopmentBackend &backend);
void installVocabularyRoutes(DevelopmentBackend &backend);

} // namespace Quillo

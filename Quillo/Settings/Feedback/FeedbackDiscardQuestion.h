#pragma once

class QWidget;

namespace Quillo {

// Asks before an unsent feedback draft is lost, when its window closes or the program quits:
// Keep editing (also Return or Escape) answers false, Discard true.
class FeedbackDiscardQuestion
{
public:
    FeedbackDiscardQuestion() = delete;

    static bool ask(QWidget *parent);
};

} // namespace Quillo

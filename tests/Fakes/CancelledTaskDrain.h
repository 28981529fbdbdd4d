#pragma once

#include "Fakes/EventLoop.h"

#include <gtest/gtest.h>

namespace Quillo {

// A task cancelled as a test's objects go resumes on the next event-loop turn and ends there.
// That turn comes after every test, once its objects are gone, so that no cancelled task is left
// suspended into the next test or past the end of the program.
class CancelledTaskDrain final : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo &) override { processPendingEvents(); }
};

} // namespace Quillo

#pragma once

#include "Platform/KeyEventTranslating.h"

namespace Quillo {

// A keyboard none of whose keys means anything to the shortcuts: for the windows that hold
// recorders but whose tests type nothing into them.
class FakeKeyEventTranslator final : public KeyEventTranslating
{
public:
    void reset() override { }
    std::optional<HotKeyEvent> translate(quint32, bool) override { return std::nullopt; }
};

} // namespace Quillo

#pragma once

#include "Platform/KeyEventTranslating.h"
#include "Platform/Linux/X11KeyTranslator.h"

namespace Quillo {

// The key events of our own windows on the X display Qt draws on, translated by the table the
// global shortcuts use: the keycode of a QKeyEvent is the X keycode.
class X11KeyEventTranslator final : public KeyEventTranslating
{
public:
    X11KeyEventTranslator();

    void reset() override;
    std::optional<HotKeyEvent> translate(quint32 nativeKeyCode, bool press) override;

private:
    X11KeyTranslator translator;
};

} // namespace Quillo

/*
 * Builds the key table from the X display's current keymap and passes key events through it.
 * reset() reads the keymap anew, which also forgets the keys held.
 */
#include "Platform/Linux/X11KeyEventTranslator.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace Quillo {

X11KeyEventTranslator::X11KeyEventTranslator()
{
    reset();
}

void X11KeyEventTranslator::reset()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) {
        // Without an X display no key is known: every key translates to a key no shortcut uses.
        translator.setKeymap(1, 0, [](quint8) { return 0UL; });
        return;
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    // The lookup runs only inside setKeymap(), so the display pointer is not kept.
    translator.setKeymap(quint8(first), quint8(last),
        [display](quint8 keycode) { return XkbKeycodeToKeysym(display, keycode, 0, 0); });
}

std::optional<HotKeyEvent> X11KeyEventTranslator::translate(quint32 nativeKeyCode, bool press)
{
    // The table covers 8-bit keycodes; without this test the cast would turn 300 into 44.
    if (nativeKeyCode > 255)
        return std::nullopt;
    return translator.translate(quint8(nativeKeyCode), press);
}

} // namespace Quillo

#pragma once

namespace Quillo {

// Scroll areas as screen readers meet them: the area, then its viewport, its scroll bars while
// they show and its corner widget. Qt's own element for a scroll area answers a screen reader's
// request for a child by a number it no longer has (a transient scroll bar that hid since the
// reader counted the children) by reading past the end of its list, and the program crashes; this
// one answers that there is no such child. Installed once, before the first scroll area is read,
// it serves every scroll area that Qt has no more particular element for.
void installScrollAreaAccessibility();

} // namespace Quillo

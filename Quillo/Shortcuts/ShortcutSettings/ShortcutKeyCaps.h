#pragma once

#include "Shortcuts/GlobalShortcut.h"

#include <QWidget>

namespace Quillo {

// One shortcut, read only, as a wrapping row of key caps: a cap per name of
// GlobalShortcut::displayComponents, always left to right, also in a right-to-left interface.
// Screen readers meet it as one element, the names joined by " + ".
class ShortcutKeyCaps final : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutKeyCaps(const GlobalShortcut &shortcut, QWidget *parent = nullptr);

    static constexpr int spacing = 5;
};

} // namespace Quillo

#pragma once

#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace Quillo {

// The texts a person meets in `window`: its title, and the text (a choice's current one),
// placeholder, tooltip and accessible name of each of its visible widgets, with every row of the
// menus among them (submenus included; a row's label and its hint after a tab count as two texts).
QStringList shownTexts(const QWidget &window);

class EnglishTexts;

// Fails with each text shown in `window` that reads as one of `english`, as `shown ← English`.
testing::AssertionResult showsNoEnglishText(const QWidget &window, const EnglishTexts &english);

} // namespace Quillo

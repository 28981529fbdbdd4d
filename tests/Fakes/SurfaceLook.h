#pragma once

#include <QRect>
#include <QRegion>
#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace Quillo {

// What a person meets in one window: its place and size on the screen, the shape it is cut to,
// and for each of its visible widgets a line with its class, name, place and size in the window,
// locale, layout direction, texts, tooltip and name on the accessibility bus. Two windows that
// look alike give equal looks, whatever order their widgets were made in.
struct SurfaceLook
{
    QRect geometry;
    QRegion mask;
    QStringList widgets;

    bool operator==(const SurfaceLook &) const = default;

    static SurfaceLook of(const QWidget &window);
};

// Fails with the lines that differ, `live` (−) against `fresh` (+).
testing::AssertionResult looksAlike(const SurfaceLook &live, const SurfaceLook &fresh);

// Fails with each visible widget inside `root` that does not show whole: smaller than the least
// a layout gives it (its height for its width where that depends on it), or reaching outside its
// parent (the contents of a scroll area excepted).
testing::AssertionResult showsEveryControlWhole(const QWidget &root);

} // namespace Quillo

#pragma once

#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace Quillo {

// What a person meets in one window: its size, and for each of its visible widgets a line with
// its class, name, place and size in the window, layout direction, texts and accessible name.
// Two windows that look alike give equal looks, whatever order their widgets were made in.
struct SurfaceLook
{
    QSize size;
    QStringList widgets;

    static SurfaceLook of(const QWidget &window);
};

// Fails with the lines that differ, `live` (−) against `fresh` (+).
testing::AssertionResult looksAlike(const SurfaceLook &live, const SurfaceLook &fresh);

// Fails with each visible control of `window` smaller than its text needs: a button, label,
// field or choice narrower or lower than its minimum size hint (its size hint when it has no
// minimum), or a wrapping one lower than its lines at its width.
testing::AssertionResult showsEveryControlWhole(const QWidget &window);

} // namespace Quillo

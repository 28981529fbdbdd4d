#pragma once

#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace Quillo {

// What a window shows as far as its language and content decide it: its place and shape, and
// for each visible widget in it its place in the window, text, accessible name, locale and
// direction. A surface kept open through a change of either is compared with the same surface
// opened fresh after it.
struct SurfaceSnapshot
{
    struct Part
    {
        // The widget's object name, or its class and its rank among its visible siblings of that
        // class, after those of its ancestors ("TranscriptResultView/QLabel#2").
        QString path;
        QRect geometry;
        QString text;
        QString accessibleName;
        QString locale;
        Qt::LayoutDirection direction = Qt::LeftToRight;

        bool operator==(const Part &) const = default;
    };

    QRect geometry;
    QRegion mask;
    QList<Part> parts;

    bool operator==(const SurfaceSnapshot &) const = default;
};

SurfaceSnapshot snapshotOf(const QWidget &window);

// Fails with each difference between `seen` and `fresh`, one line each.
testing::AssertionResult sameSurface(const SurfaceSnapshot &seen, const SurfaceSnapshot &fresh);

// Fails with each visible widget inside `root` that does not show whole: smaller than the least
// a layout gives it (its height for its width where that depends on it), or reaching outside its
// parent (the contents of a scroll area excepted).
testing::AssertionResult showsEveryWidgetWhole(const QWidget &root);

} // namespace Quillo

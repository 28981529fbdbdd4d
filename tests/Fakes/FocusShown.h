#pragma once

#include "Fakes/EventLoop.h"
#include "Fakes/WindowActivation.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Quillo {

inline std::string focusStopName(const QWidget *widget)
{
    if (!widget)
        return "nothing";
    return (QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"")
        + widget->objectName() + QStringLiteral("\" ") + widget->accessibleName())
        .toStdString();
}

// The controls Tab visits in `window` from `start` on, once round, in their order.
inline QList<QPointer<QWidget>> tabStopsOf(QWidget &window, QWidget &start)
{
    EXPECT_TRUE(activateAndWait(*start.window()));
    start.setFocus(Qt::TabFocusReason);
    processPendingEvents();
    QList<QPointer<QWidget>> stops;
    for (int press = 0; press < 300; ++press) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &tab);
        processPendingEvents();
        focused = QApplication::focusWidget();
        if (!focused || stops.contains(focused) || focused->window() != &window)
            break;
        stops.append(focused);
    }
    EXPECT_FALSE(stops.isEmpty()) << "Tab reaches nothing from " << focusStopName(&start);
    return stops;
}

// What the window shows of `stop`'s rectangle now, and of the room around it where a ring drawn
// by the widget under the stop lies.
inline QImage pictureOf(QWidget &stop)
{
    QWidget &window = *stop.window();
    constexpr QMargins ringRoom {6, 6, 6, 6};
    const QRect place
        = QRect(stop.mapTo(&window, QPoint()), stop.size()).marginsAdded(ringRoom) & window.rect();
    return window.grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline int differingPixels(const QImage &one, const QImage &other)
{
    if (one.size() != other.size())
        return one.width() * one.height();
    int count = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            count += one.pixel(x, y) != other.pixel(x, y);
    }
    return count;
}

// Every control Tab visits in `window` from `start` looks different while it has the focus: the
// window is pictured with the control focused by Tab, then with the focus taken away, and the
// control's rectangle must change.
inline void expectEveryTabStopShowsFocus(QWidget &window, QWidget &start)
{
    for (const QPointer<QWidget> &stop : tabStopsOf(window, start)) {
        if (!stop || !stop->isVisible())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        ASSERT_EQ(QApplication::focusWidget(), stop.data()) << focusStopName(stop);
        ASSERT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << focusStopName(stop);
        const QImage focused = pictureOf(*stop);
        stop->clearFocus();
        processPendingEvents();
        const QImage unfocused = pictureOf(*stop);
        EXPECT_GE(differingPixels(focused, unfocused), 8)
            << focusStopName(stop) << " shows no focus";
    }
}

// Tab goes round the controls of `scope` (the part of its window a page, pane or sheet fills) in
// the order a reader meets them, from the first: down the scope, and along a row from its leading
// edge. Two controls whose heights overlap stand on one row.
inline void expectReadingOrder(QWidget &scope, QWidget &start)
{
    QWidget &window = *scope.window();
    const bool rightToLeft = window.layoutDirection() == Qt::RightToLeft;
    const auto place = [&window](const QWidget *stop) {
        return QRect(stop->mapTo(&window, QPoint()), stop->size());
    };
    const auto standsBefore = [&](const QRect &one, const QRect &other) {
        const bool sameRow = one.top() < other.bottom() && other.top() < one.bottom();
        const bool leadingFirst
            = rightToLeft ? one.right() > other.right() : one.left() < other.left();
        return sameRow ? leadingFirst : one.top() < other.top();
    };
    QList<QWidget *> stops;
    for (const QPointer<QWidget> &stop : tabStopsOf(window, start)) {
        if (stop && scope.isAncestorOf(stop) && stop->isVisible())
            stops.append(stop);
    }
    ASSERT_FALSE(stops.isEmpty());
    // The round from the control a reader meets first.
    std::rotate(stops.begin(),
        std::min_element(stops.begin(), stops.end(),
            [&](QWidget *one, QWidget *other) { return standsBefore(place(one), place(other)); }),
        stops.end());
    for (qsizetype index = 1; index < stops.size(); ++index) {
        EXPECT_TRUE(standsBefore(place(stops[index - 1]), place(stops[index])))
            << focusStopName(stops[index]) << " follows " << focusStopName(stops[index - 1])
            << ", which stands after it";
    }
}

} // namespace Quillo

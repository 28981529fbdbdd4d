/*
 * Turns a window into comparable lines of text, one for each visible widget, and compares two such
 * looks line by line. A separate check walks the same kind of widgets and compares each one's size
 * with the least a layout would give it, and its place with its parent's bounds. Both checks
 * collect every difference before failing, so that one run shows them all.
 */
#include "Fakes/SurfaceLook.h"

#include "Fakes/ShownTexts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The query takes a non-const object, hence the cast. A widget without an accessible interface
// gives an empty name.
QString busName(const QWidget &widget)
{
    QAccessibleInterface *element
        = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(&widget));
    return element ? element->text(QAccessible::Name) : QString();
}

QString lookLine(const QWidget &window, const QWidget &widget)
{
    // The window's own line has the place 0,0; where it lies on the screen is kept in
    // SurfaceLook::geometry.
    const QPoint place = &widget == &window ? QPoint() : widget.mapTo(&window, QPoint());
    QStringList texts;
    // A widget of another kind gives no texts and is told apart by the rest of its line. Label
    // text is taken raw, markup included, so a change of markup alone counts as a difference.
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        texts.append(label->text());
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        texts.append(button->text());
    else if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        texts.append({field->text(), field->placeholderText()});
    else if (const auto *choice = qobject_cast<const QComboBox *>(&widget))
        texts.append(choice->currentText());
    else if (const auto *menu = qobject_cast<const QMenu *>(&widget))
        texts.append(shownTexts(*menu));
    // Each arg() call fills the lowest-numbered markers left, so the calls must follow the order
    // of the numbers. The shown texts go in with the last call, all at once, so a "%1" inside one
    // of them stays as it is.
    return u"%1 %2 @%3,%4 %5×%6 %7 %8 “%9” name “%10” tip “%11”"_s.arg(
        QString::fromLatin1(widget.metaObject()->className()), widget.objectName())
        .arg(place.x())
        .arg(place.y())
        .arg(widget.width())
        .arg(widget.height())
        .arg(widget.locale().bcp47Name(),
            widget.layoutDirection() == Qt::RightToLeft ? u"rtl"_s : u"ltr"_s,
            texts.join(u" | "_s), busName(widget), widget.toolTip());
}

QString describe(const QRect &rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString describe(const QRegion &region)
{
    return region.isEmpty() ? u"nothing"_s
                            : describe(region.boundingRect()) + u" in "_s
            + QString::number(region.rectCount()) + u" rectangles"_s;
}

// True only for a direct child of the viewport, such as the scrolled contents, which may rightly
// be larger than it. A widget deeper inside is still held to its own parent's bounds.
bool inScrollArea(const QWidget &widget)
{
    const QWidget *parent = widget.parentWidget();
    const auto *area
        = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && parent == area->viewport();
}

// The least size a layout gives `widget`, as Qt's layouts work it out: its minimum size where
// one is set, else its minimum size hint where its policy lets it shrink, else its size hint.
QSize leastSize(const QWidget &widget)
{
    const QSizePolicy policy = widget.sizePolicy();
    // Works out one direction. With a hint of 80 and a minimum hint of 50, a Preferred policy
    // gives 50, Fixed gives 80 and Ignored gives 0; a set minimum of 60 gives 60 under each of
    // them. Ignored must be tested before the shrink flag, which it also carries.
    const auto least = [](QSizePolicy::Policy direction, int hint, int minimumHint, int minimum) {
        if (minimum > 0)
            return minimum;
        if (direction == QSizePolicy::Ignored)
            return 0;
        return direction & QSizePolicy::ShrinkFlag ? minimumHint : std::max(hint, minimumHint);
    };
    const QSize hint = widget.sizeHint();
    const QSize minimumHint = widget.minimumSizeHint();
    // The maximum size wins over the rest: a widget with a hint of 80 held to a maximum of 40
    // needs only 40.
    return QSize(least(policy.horizontalPolicy(), hint.width(), minimumHint.width(),
                     widget.minimumWidth()),
        least(policy.verticalPolicy(), hint.height(), minimumHint.height(), widget.minimumHeight()))
        .boundedTo(widget.maximumSize());
}

} // namespace

SurfaceLook SurfaceLook::of(const QWidget &window)
{
    SurfaceLook look {window.geometry(), window.mask(), {lookLine(window, window)}};
    // The title goes into the window's own line, so a changed title shows up as a difference in
    // that line.
    look.widgets.first().prepend(u"title “%1” "_s.arg(window.windowTitle()));
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // Child windows, such as menus and dialogs, are left out; each can be given to of() as a
        // window of its own.
        if (widget->isVisibleTo(&window) && !widget->isWindow())
            look.widgets.append(lookLine(window, *widget));
    }
    // Sorting makes the look independent of the order the widgets were made in. The first line is
    // kept out of it so that the window's own line stays at the front.
    std::sort(look.widgets.begin() + 1, look.widgets.end());
    return look;
}

testing::AssertionResult looksAlike(const SurfaceLook &live, const SurfaceLook &fresh)
{
    QStringList differences;
    if (live.geometry != fresh.geometry)
        differences.append(u"at "_s + describe(live.geometry) + u", opened fresh at "_s
            + describe(fresh.geometry));
    if (live.mask != fresh.mask)
        differences.append(u"cut to "_s + describe(live.mask) + u", opened fresh to "_s
            + describe(fresh.mask));
    // Lines are matched by their whole text, wherever they stand in the list. A button at 10,5 in
    // one window and at 12,5 in the other therefore gives two entries, a − line with the live
    // place and a + line with the fresh one.
    for (const QString &line : live.widgets) {
        if (!fresh.widgets.contains(line))
            differences.append(u"− "_s + line);
    }
    for (const QString &line : fresh.widgets) {
        if (!live.widgets.contains(line))
            differences.append(u"+ "_s + line);
    }
    if (differences.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differences.join(u'\n').toStdString();
}

testing::AssertionResult showsEveryControlWhole(const QWidget &root)
{
    QStringList cut;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root) || widget->isWindow())
            continue;
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u' '
            + widget->objectName();
        const QSize size = widget->size();
        QSize needed = leastSize(*widget);
        // Where height depends on width, as in a label that wraps, the height needed is worked out
        // for the width the widget really has, since a narrower label needs more lines. A set
        // minimum height still counts.
        if (widget->hasHeightForWidth())
            needed.setHeight(
                std::max(widget->heightForWidth(size.width()), widget->minimumHeight()));
        if (size.width() < needed.width() || size.height() < needed.height())
            cut.append(u"%1 is %2×%3, needs %4×%5"_s.arg(name)
                    .arg(size.width())
                    .arg(size.height())
                    .arg(needed.width())
                    .arg(needed.height()));
        const QWidget *parent = widget->parentWidget();
        // In a parent 200 wide, a child at x 150 with a width of 60 ends at 210 and is reported,
        // even when its own size is enough.
        if (parent && !inScrollArea(*widget) && !parent->rect().contains(widget->geometry()))
            cut.append(name + u" reaches outside its parent, at "_s + describe(widget->geometry())
                + u" in "_s + describe(parent->rect()));
    }
    if (cut.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << cut.join(u'\n').toStdString();
}

} // namespace Quillo

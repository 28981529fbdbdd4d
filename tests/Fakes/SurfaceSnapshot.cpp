/*
 * Records a window as a list of parts, one for each shown widget, each with a path made from the
 * names of the widgets around it. One recursive walk, parents first, serves both the snapshot and
 * the check that widgets show whole. Snapshots are compared part by part in the order of that
 * walk, so the order of sibling widgets matters here. Failures name widgets by their paths.
 */
#include "Fakes/SurfaceSnapshot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

#include <functional>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Only labels, buttons and line edits give a text; other widgets give an empty one and are
// compared by their remaining values. A field holding "abc" with the placeholder "Search" gives
// "abc|Search".
QString shownText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->text() + u'|' + field->placeholderText();
    return {};
}

// Empty when the widget has no accessible interface. The cast is there because the query takes a
// non-const object.
QString busName(const QWidget &widget)
{
    QAccessibleInterface *element
        = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(&widget));
    return element ? element->text(QAccessible::Name) : QString();
}

// Calls `visit` with each widget under `parent` that shows, and its path, parents first.
void forEachShown(const QWidget &parent, const QString &path,
    const std::function<void(const QWidget &, const QString &)> &visit)
{
    // Counts the unnamed widgets of each class under this parent only; the count starts again at 0
    // under the next one.
    QHash<QString, int> ranks;
    for (QObject *child : parent.children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        // A hidden widget is skipped with everything under it, so asking about the direct parent
        // is enough at each level. Child windows are not parts of this surface.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(&parent))
            continue;
        const QString className = QString::fromLatin1(widget->metaObject()->className());
        // Two unnamed labels beside each other become "QLabel#0" and "QLabel#1", and the second
        // one inside "box" has the path "box/QLabel#1". Named and hidden widgets use up no number,
        // so naming an unnamed widget renumbers the later ones of its class.
        const QString name = widget->objectName().isEmpty()
            ? className + u'#' + QString::number(ranks[className]++)
            : widget->objectName();
        const QString childPath = path.isEmpty() ? name : path + u'/' + name;
        visit(*widget, childPath);
        forEachShown(*widget, childPath, visit);
    }
}

bool inScrollArea(const QWidget &widget)
{
    const QWidget *parent = widget.parentWidget();
    // The type is confirmed before the static_cast relies on it. Only a direct child of the
    // viewport counts, as scrolled contents may be larger than the space they show in.
    return parent && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
        && parent == static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport();
}

// The least size a layout gives `widget`, as Qt's layouts work it out: its minimum size where
// one is set, else its minimum size hint where its policy lets it shrink, else its size hint.
QSize leastSize(const QWidget &widget)
{
    const QSizePolicy policy = widget.sizePolicy();
    // The order of the tests decides: a set minimum beats the policy, and Ignored comes before the
    // shrink flag because it carries that flag too. With a hint of 30 and a minimum hint of 20, a
    // policy that can shrink gives 20 and one that cannot gives 30.
    const auto least = [](QSizePolicy::Policy direction, int hint, int minimumHint, int minimum) {
        if (minimum > 0)
            return minimum;
        if (direction == QSizePolicy::Ignored)
            return 0;
        return direction & QSizePolicy::ShrinkFlag ? minimumHint : std::max(hint, minimumHint);
    };
    const QSize hint = widget.sizeHint();
    const QSize minimumHint = widget.minimumSizeHint();
    // Bounding by the maximum size keeps a widget that is deliberately held below its hint from
    // being reported as cut.
    return QSize(least(policy.horizontalPolicy(), hint.width(), minimumHint.width(),
                     widget.minimumWidth()),
        least(policy.verticalPolicy(), hint.height(), minimumHint.height(), widget.minimumHeight()))
        .boundedTo(widget.maximumSize());
}

QString describe(const SurfaceSnapshot::Part &part)
{
    // The arg() calls fill the markers from the lowest number up, so they must stay in this order.
    // The shown text and accessible name go in together with the last call, so a "%8" inside them
    // is not filled in.
    return u"%1 at %2,%3 %4×%5 “%6” named “%7” %8 %9"_s.arg(part.path)
        .arg(part.geometry.x())
        .arg(part.geometry.y())
        .arg(part.geometry.width())
        .arg(part.geometry.height())
        .arg(part.text, part.accessibleName, part.locale,
            part.direction == Qt::RightToLeft ? u"right to left"_s : u"left to right"_s);
}

QString describe(const QRect &rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

SurfaceSnapshot snapshotOf(const QWidget &window)
{
    SurfaceSnapshot snapshot {window.geometry(), window.mask(), {}};
    // The window itself is the first part. Its rect() starts at 0,0, and its place on the screen
    // is kept only in the snapshot's geometry, so moving the window leaves the parts equal.
    snapshot.parts.append({u"window"_s, window.rect(), shownText(window), busName(window),
        window.locale().bcp47Name(), window.layoutDirection()});
    forEachShown(window, {}, [&](const QWidget &widget, const QString &path) {
        // Places are taken relative to the window and not to the direct parent, so moving a
        // container changes the parts of the widgets inside it as well.
        snapshot.parts.append({path, QRect(widget.mapTo(&window, QPoint()), widget.size()),
            shownText(widget), busName(widget), widget.locale().bcp47Name(),
            widget.layoutDirection()});
    });
    return snapshot;
}

testing::AssertionResult sameSurface(const SurfaceSnapshot &seen, const SurfaceSnapshot &fresh)
{
    if (seen == fresh)
        return testing::AssertionSuccess();
    QStringList differences;
    if (seen.geometry != fresh.geometry)
        differences.append(u"window at "_s + describe(seen.geometry) + u", fresh at "_s
            + describe(fresh.geometry));
    if (seen.mask != fresh.mask)
        differences.append(u"window cut to "_s + describe(seen.mask.boundingRect()) + u" in "_s
            + QString::number(seen.mask.rectCount()) + u" rectangles, fresh to "_s
            + describe(fresh.mask.boundingRect()) + u" in "_s
            + QString::number(fresh.mask.rectCount()));
    // Parts are paired by position and the longer list sets the number of rounds. If one side has
    // A, C and the other A, B, C, then C is reported against B, and "nothing" against C: the first
    // pair reported is the place to start looking.
    for (qsizetype index = 0; index < std::max(seen.parts.size(), fresh.parts.size()); ++index) {
        const auto *before = index < seen.parts.size() ? &seen.parts[index] : nullptr;
        const auto *after = index < fresh.parts.size() ? &fresh.parts[index] : nullptr;
        if (before && after && *before == *after)
            continue;
        differences.append(u"seen:  "_s + (before ? describe(*before) : u"nothing"_s));
        differences.append(u"fresh: "_s + (after ? describe(*after) : u"nothing"_s));
    }
    return testing::AssertionFailure() << differences.join(u'\n').toStdString();
}

testing::AssertionResult showsEveryWidgetWhole(const QWidget &root)
{
    QStringList cut;
    forEachShown(root, {}, [&](const QWidget &widget, const QString &path) {
        const QSize size = widget.size();
        QSize needed = leastSize(widget);
        // The least height from leastSize() takes no account of the present width. For a widget
        // whose height depends on it, such as a wrapping label, the height is asked for at that
        // width, but never below its set minimum.
        if (widget.hasHeightForWidth())
            needed.setHeight(std::max(widget.heightForWidth(size.width()), widget.minimumHeight()));
        // One direction falling short is enough: 100×18 is reported when 90×20 is needed.
        if (size.width() < needed.width() || size.height() < needed.height())
            cut.append(path + u" is "_s + QString::number(size.width()) + u'×'
                + QString::number(size.height()) + u", needs "_s + QString::number(needed.width())
                + u'×' + QString::number(needed.height()));
        const QWidget *parent = widget.parentWidget();
        // Checked apart from the size, so a widget that is both too small and out of bounds gives
        // two entries. Both rectangles are in the parent's coordinates, so they can be compared
        // directly.
        if (parent && !inScrollArea(widget) && !parent->rect().contains(widget.geometry()))
            cut.append(path + u" reaches outside its parent, at "_s + describe(widget.geometry())
                + u" in "_s + describe(parent->rect()));
    });
    if (cut.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << cut.join(u'\n').toStdString();
}

} // namespace Quillo

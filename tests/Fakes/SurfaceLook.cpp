#include "Fakes/SurfaceLook.h"

#include "Fakes/ShownTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString lookLine(const QWidget &window, const QWidget &widget)
{
    const QPoint place = &widget == &window ? QPoint() : widget.mapTo(&window, QPoint());
    QStringList texts;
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
    return u"%1 %2 @%3,%4 %5×%6 %7 “%8” name “%9” tip “%10”"_s.arg(
        QString::fromLatin1(widget.metaObject()->className()), widget.objectName())
        .arg(place.x())
        .arg(place.y())
        .arg(widget.width())
        .arg(widget.height())
        .arg(widget.layoutDirection() == Qt::RightToLeft ? u"rtl"_s : u"ltr"_s,
            texts.join(u" | "_s), widget.accessibleName(), widget.toolTip());
}

// The controls whose text a too small box cuts.
bool showsText(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLabel *>(&widget)
        || qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QComboBox *>(&widget);
}

} // namespace

SurfaceLook SurfaceLook::of(const QWidget &window)
{
    SurfaceLook look {window.size(), {lookLine(window, window)}};
    look.widgets.first().prepend(u"title “%1” "_s.arg(window.windowTitle()));
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (widget->isVisibleTo(&window) && !widget->isWindow())
            look.widgets.append(lookLine(window, *widget));
    }
    std::sort(look.widgets.begin() + 1, look.widgets.end());
    return look;
}

testing::AssertionResult looksAlike(const SurfaceLook &live, const SurfaceLook &fresh)
{
    QStringList differences;
    if (live.size != fresh.size)
        differences.append(u"size %1×%2, opened fresh %3×%4"_s.arg(live.size.width())
                .arg(live.size.height())
                .arg(fresh.size.width())
                .arg(fresh.size.height()));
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

testing::AssertionResult showsEveryControlWhole(const QWidget &window)
{
    QStringList cut;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow() || !showsText(*widget))
            continue;
        QSize needed = widget->minimumSizeHint();
        if (!needed.isValid())
            needed = widget->sizeHint();
        if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            needed.setWidth(0);
        if (widget->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
            needed.setHeight(0);
        if (widget->hasHeightForWidth())
            needed.setHeight(std::max(0, widget->heightForWidth(widget->width())));
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut.append(u"%1 %2 is %3×%4 for %5×%6"_s.arg(
                QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                    .arg(widget->width())
                    .arg(widget->height())
                    .arg(needed.width())
                    .arg(needed.height()));
    }
    if (cut.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << cut.join(u'\n').toStdString();
}

} // namespace Quillo

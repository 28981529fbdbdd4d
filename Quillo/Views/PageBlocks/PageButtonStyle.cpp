/*
 * Builds style sheets for buttons from a colour, with fainter variants of it for the disabled
 * state. A button gets a sheet of its own, or the buttons of a container share one whose selector
 * matches a property they are marked with. Both ways to the plain look take their rules from
 * plainRules.
 */
#include "Views/PageBlocks/PageButtonStyle.h"

#include "Views/Brand/BrandColors.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// `alpha` scales the colour's own opacity: a colour at 0.5 asked for at 0.4 comes out at 0.2.
QString rgba(QColor colour, qreal alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF() * alpha);
}

// The plain look for the buttons that `selector` qualifies ("" for all).
QString plainRules(const QString &selector, const QColor &colour)
{
    // The selector follows each of the four type names, so that the disabled rules reach the same
    // buttons as the normal ones.
    return u"QPushButton%1, QToolButton%1 { background: transparent; color: %2;"
           " border: none; padding: 4px 2px; }"
           " QPushButton%1:disabled, QToolButton%1:disabled { color: %3; }"_s.arg(
               selector, rgba(colour, 1), rgba(colour, 0.4));
}

constexpr char plainRoleProperty[] = "quilloPlainButton";

} // namespace

void styleProminentButton(QAbstractButton &button)
{
    styleProminentButton(button, brandBlue());
}

void styleProminentButton(QAbstractButton &button, const QColor &tint)
{
    button.setCursor(Qt::PointingHandCursor);
    button.setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none;"
        " border-radius: 6px; padding: 5px 14px; }"
        " QPushButton:disabled { background: %2; }"_s.arg(rgba(tint, 1), rgba(tint, 0.4)));
}

void styleBorderedButton(QAbstractButton &button, const QColor &tint)
{
    button.setCursor(Qt::PointingHandCursor);
    button.setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
        " padding: 4px 12px; }"
        " QPushButton:disabled { background: transparent; color: %4; border-color: %5; }"_s.arg(
            rgba(tint, 0.06), rgba(tint, 1), rgba(tint, 0.5), rgba(tint, 0.4), rgba(tint, 0.2)));
}

void stylePlainButton(QAbstractButton &button, const QColor &colour)
{
    button.setCursor(Qt::PointingHandCursor);
    button.setStyleSheet(plainRules(QString(), colour));
}

void stylePlainButtons(QWidget &container, const QString &role, const QColor &colour)
{
    // Appended, so that the container's earlier rules and those for other roles stay. For the role
    // "row" the selector is [quilloPlainButton="row"]; a role must therefore hold no quotation
    // mark.
    container.setStyleSheet(container.styleSheet()
        + plainRules(u"[%1=\"%2\"]"_s.arg(QLatin1StringView(plainRoleProperty), role), colour));
}

void markPlainButton(QAbstractButton &button, const QString &role)
{
    button.setCursor(Qt::PointingHandCursor);
    // The role has to equal the one given to stylePlainButtons, or no rule matches the button.
    button.setProperty(plainRoleProperty, role);
}

} // namespace Quillo

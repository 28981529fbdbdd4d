#pragma once

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"

#include <QLineEdit>
#include <QObject>
#include <QString>

namespace Quillo {

// Shows the text of localization `key` on `widget` through `set` (setText, setTitle,
// setAccessibleName, ...), now and again after every change of the interface language, for as
// long as the widget lives: a fixed text of a page follows the language without the page being
// made anew. Returns the widget.
template<typename Widget, typename Owner>
Widget *showLocalized(Widget *widget, QString key, void (Owner::*set)(const QString &))
{
    const auto show = [widget, key = std::move(key), set] { (widget->*set)(L10n::string(key)); };
    show();
    QObject::connect(
        L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, widget, show);
    return widget;
}

// Shows the text of localization `key` as the placeholder of `field` and names the field with it
// for screen readers, for a field without a label of its own; both follow the language.
inline QLineEdit *showLocalizedPlaceholder(QLineEdit *field, const QString &key)
{
    showLocalized(field, key, &QLineEdit::setPlaceholderText);
    return showLocalized(field, key, &QWidget::setAccessibleName);
}

} // namespace Quillo

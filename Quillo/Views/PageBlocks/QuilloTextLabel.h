#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace Quillo {

class SymbolView;

// A text with a symbol before it, as a label of the platform: the symbol drawn in `iconFont`,
// the title (already localized, shown verbatim and wrapped as needed) in `textFont`. Both take
// the widget's foreground colour (QPalette::WindowText).
class QuilloTextLabel : public QWidget
{
    Q_OBJECT

public:
    QuilloTextLabel(const QString &title, const QString &systemImage, const QFont &textFont,
        const QFont &iconFont, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString systemImage() const;
    void setSystemImage(const QString &systemImage);
    // Where the title's lines sit in its own box (leading by default).
    void setTitleAlignment(Qt::Alignment alignment);
    // Whether the mouse selects the title's text, as in a page of text (not by default).
    void setTitleSelectable(bool selectable);

private:
    SymbolView *symbol;
    QLabel *text;
};

} // namespace Quillo

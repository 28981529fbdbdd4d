#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace Quillo {

// One symbol of SymbolImage as a widget, sized by its font, in the widget's foreground colour
// (QPalette::WindowText).
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &name, const QFont &font, QWidget *parent = nullptr);

    QString name() const { return symbolName; }
    void setName(const QString &name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbolName;
};

} // namespace Quillo

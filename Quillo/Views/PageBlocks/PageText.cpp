#include "Views/PageBlocks/PageText.h"

#include "Views/PageBlocks/MainPageColors.h"

#include <QFrame>
#include <QLabel>

namespace Quillo {

QLabel *makePageText(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame *makePageDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setMainPageForeground(*line, parent->palette().color(QPalette::Mid));
    return line;
}

} // namespace Quillo

#include "Views/PageBlocks/QuilloWordmark.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace Quillo {

QLabel *makeQuilloWordmark(int pixelSize, qreal tracking, QWidget *parent)
{
    // The name has no entry in any string table: it is the same in every language.
    auto *wordmark = new QLabel(u"Quillo"_s, parent);
    // Without the font installed the desktop's own bold face stands in.
    QFont font(u"Manrope"_s);
    font.setWeight(QFont::Bold);
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    wordmark->setFont(font);
    wordmark->setLayoutDirection(Qt::LeftToRight);
    wordmark->setTextFormat(Qt::PlainText);
    return wordmark;
}

} // namespace Quillo

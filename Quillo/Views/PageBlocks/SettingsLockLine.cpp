/*
 * Builds a label with a lock symbol and an empty title, which showLocalized fills through
 * setTitle.
 */
#include "Views/PageBlocks/SettingsLockLine.h"

#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QuilloTextLabel *makeSettingsLockLine(const QString &key, QWidget *parent)
{
    auto *line = new QuilloTextLabel(QString(), u"lock"_s, MainPageTypography::regular11(),
        MainPageTypography::systemFont(10), parent);
    showLocalized(line, key, &QuilloTextLabel::setTitle);
    // The colour is read from the parent's palette during this call, so the parent must not be
    // null.
    setMainPageForeground(*line, parent->palette().color(QPalette::PlaceholderText));
    return line;
}

} // namespace Quillo

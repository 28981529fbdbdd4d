#pragma once

#include "Settings/SettingsDestination.h"

#include <QList>
#include <QString>

namespace Quillo {

// A question of the help window, with the places in the settings its answer talks about.
struct HelpQuestion
{
    // 1 to 6.
    int number = 0;
    QList<SettingsDestination> destinations;

    // "qa-01" to "qa-06": also the question's accessibility identifier.
    QString identifier() const;
    QString questionKey() const
    {
        return QStringLiteral("help.") + identifier() + QStringLiteral(".question");
    }
    QString answerKey() const
    {
        return QStringLiteral("help.") + identifier() + QStringLiteral(".answer");
    }

    // The fixed list, in order.
    static const QList<HelpQuestion> &allQuestions();
    // The fixed list without the two questions about Ask, which is switched off.
    static QList<HelpQuestion> visibleQuestions();

    bool operator==(const HelpQuestion &) const = default;
};

} // namespace Quillo

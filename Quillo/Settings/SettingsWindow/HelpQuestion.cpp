/*
 * Keeps the fixed help questions and derives their identifiers, from which the text keys are
 * built.
 */
#include "Settings/SettingsWindow/HelpQuestion.h"

namespace Quillo {

QString HelpQuestion::identifier() const
{
    // Padded with zeros to two digits: 5 gives "qa-05", 12 would give "qa-12".
    return QStringLiteral("qa-%1").arg(number, 2, 10, QLatin1Char('0'));
}

const QList<HelpQuestion> &HelpQuestion::allQuestions()
{
    using D = SettingsDestination;
    static const QList<HelpQuestion> questions {
        {1, {D::general}},
        {2, {D::accessibility, D::account}},
        {3, {D::shortcuts}},
        {4, {D::audio, D::microphone}},
        {5, {D::account, D::askAnything}},
        {6, {D::askAnything}},
    };
    return questions;
}

QList<HelpQuestion> HelpQuestion::visibleQuestions()
{
    constexpr int askQuestions[] = {5, 6};
    // A copy, so the removal leaves the shared static list whole; questions 1 to 4 remain.
    QList<HelpQuestion> visible = allQuestions();
    visible.removeIf([&](const HelpQuestion &question) {
        return std::ranges::find(askQuestions, question.number) != std::end(askQuestions);
    });
    return visible;
}

} // namespace Quillo

/*
 * Checks that the help window's questions are the first four of six, numbered from 1 without gaps,
 * and that the number gives the identifier and both text keys: index 1 is number 2, hence "qa-02"
 * and "help.qa-02.question".
 */
#include "Settings/SettingsWindow/HelpQuestion.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(HelpQuestionTest, TheWindowShowsTheFirstFourQuestionsWithTheirKeys)
{
    const QList<HelpQuestion> visible = HelpQuestion::visibleQuestions();
    ASSERT_EQ(visible.size(), 4);
    for (qsizetype index = 0; index < visible.size(); ++index)
        EXPECT_EQ(visible[index].number, index + 1);
    EXPECT_EQ(visible[1].identifier(), u"qa-02"_s);
    EXPECT_EQ(visible[1].questionKey(), u"help.qa-02.question"_s);
    EXPECT_EQ(visible[1].answerKey(), u"help.qa-02.answer"_s);
    EXPECT_EQ(visible[3].destinations,
        QList({SettingsDestination::audio, SettingsDestination::microphone}));
    EXPECT_EQ(HelpQuestion::allQuestions().size(), 6);
}

} // namespace

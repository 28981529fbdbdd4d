/*
 * Checks the pure functions behind the feedback form, with no widgets and no event loop. A table
 * of draft states goes through of(), and each result is compared as a whole value. Plain tests
 * then cover the attachment symbols, the counter and size texts, and the extensions offered by the
 * file dialog's filter.
 */
#include "Settings/Feedback/FeedbackFormContent.h"
#include "Settings/Feedback/FeedbackFileDialog.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using FormState = FeedbackFormContent::State;

struct FormCase
{
    // Becomes the suffix of the generated test name as well as the printed value, so it must stay
    // unique and free of spaces and punctuation.
    const char *name;
    FormState state;
    // A field that a row leaves out takes its struct's own default, in the state and in the
    // expectation alike. Changing a default in either struct therefore changes what the rows
    // check.
    FeedbackFormContent expected;
};

void PrintTo(const FormCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class FeedbackFormContentTest : public testing::TestWithParam<FormCase>
{ };

TEST_P(FeedbackFormContentTest, FollowsTheDraft)
{
    EXPECT_EQ(FeedbackFormContent::of(GetParam().state), GetParam().expected);
}

const QString ada = u"ada@example.com"_s;

// The limit is inclusive: 4000 is not over it and 4001 is. The success flag depends on which
// message is shown, not on there being one: feedback.submitted sets it, while an error and
// feedback.copied leave it false.
INSTANTIATE_TEST_SUITE_P(States, FeedbackFormContentTest,
    testing::Values(FormCase {"SignedOutEmpty", {},
                        {.showsSender = false, .editorEnabled = true, .removeEnabled = true}},
        FormCase {"ReadyToSend",
            {.descriptionLength = 12,
                .accountEmail = ada,
                .attachmentCount = 2,
                .canCopy = true,
                .canSubmit = true,
                .canAddAttachments = true},
            {.showsSender = true,
                .showsAttachments = true,
                .addEnabled = true,
                .copyEnabled = true,
                .submitEnabled = true}},
        FormCase {"AtTheLimit", {.descriptionLength = 4000, .accountEmail = ada, .canCopy = true},
            {.showsSender = true, .isOverLimit = false, .copyEnabled = true}},
        FormCase {"OnePastTheLimit", {.descriptionLength = 4001, .accountEmail = ada},
            {.showsSender = true, .isOverLimit = true}},
        FormCase {"Sending",
            {.descriptionLength = 12,
                .accountEmail = ada,
                .attachmentCount = 1,
                .isSubmitting = true},
            {.showsSender = true,
                .showsAttachments = true,
                .editorEnabled = false,
                .removeEnabled = false,
                .showsProgress = true}},
        FormCase {"Sent", {.accountEmail = ada, .messageKey = u"feedback.submitted"_s},
            {.showsSender = true, .statusKey = u"feedback.submitted"_s, .statusIsSuccess = true}},
        FormCase {"Failed", {.accountEmail = ada, .messageKey = u"feedback.error.network"_s},
            {.showsSender = true,
                .statusKey = u"feedback.error.network"_s,
                .statusIsSuccess = false}},
        FormCase {"CopiedIsNoSuccessColour", {.messageKey = u"feedback.copied"_s},
            {.statusKey = u"feedback.copied"_s, .statusIsSuccess = false}}),
    [](const testing::TestParamInfo<FormCase> &info) { return info.param.name; });

TEST(FeedbackFormContentTexts, AttachmentSymbolsFollowTheType)
{
    // Both image types share one symbol and PDF has its own, while the text, JSON and RTF types
    // all fall under doc.text.
    const std::pair<QString, QString> cases[] {
        {u"image/png"_s, u"photo"_s},
        {u"image/heic"_s, u"photo"_s},
        {u"application/pdf"_s, u"doc.richtext"_s},
        {u"text/plain"_s, u"doc.text"_s},
        {u"text/csv"_s, u"doc.text"_s},
        {u"application/json"_s, u"doc.text"_s},
        {u"text/markdown"_s, u"doc.text"_s},
        {u"application/rtf"_s, u"doc.text"_s},
    };
    for (const auto &[mimeType, symbol] : cases)
        EXPECT_EQ(FeedbackFormContent::attachmentSymbol(mimeType), symbol)
            << mimeType.toStdString();
}

TEST(FeedbackFormContentTexts, CounterAndSizes)
{
    EXPECT_EQ(FeedbackFormContent::counterText(0), u"0 / 4000"_s);
    // The count is not clamped to the limit, so the user can see how far over the text is.
    EXPECT_EQ(FeedbackFormContent::counterText(4001), u"4001 / 4000"_s);
    // A fixed locale keeps the decimal point and the unit names independent of the machine that
    // runs the test.
    const QLocale english(u"en"_s);
    // Decimal units, as file managers count.
    EXPECT_EQ(FeedbackFormContent::fileSize(999, english), u"999 bytes"_s);
    EXPECT_EQ(FeedbackFormContent::fileSize(1500, english), u"1.5 kB"_s);
    // 10485760 / 1000000 is 10.48576, rounded to 10.5; dividing by 1024 twice would give 10.0
    // instead.
    EXPECT_EQ(FeedbackFormContent::fileSize(10485760, english), u"10.5 MB"_s);
}

TEST(FeedbackFileDialogFilter, ListsTheTwelveExtensionsInBothCases)
{
    const QString filter = FeedbackFileDialog::nameFilter();
    for (const QString &extension : {u"png"_s, u"jpg"_s, u"jpeg"_s, u"heic"_s, u"heif"_s, u"pdf"_s,
             u"txt"_s, u"log"_s, u"md"_s, u"csv"_s, u"json"_s, u"rtf"_s}) {
        // The trailing space makes this match a whole pattern rather than the start of a longer
        // one. The search is case-sensitive, so the upper-case pattern needs its own check, which
        // leaves out the space and so also accepts a pattern at the end of the list.
        EXPECT_TRUE(filter.contains(u"*."_s + extension + u' ')) << extension.toStdString();
        EXPECT_TRUE(filter.contains(u"*."_s + extension.toUpper())) << extension.toStdString();
    }
    EXPECT_FALSE(filter.contains(u"*.docx"_s));
}

} // namespace

/*
 * Checks, without any window, how the deletion sheet's content follows from its state, and how
 * typed text becomes a deletion code. AccountDeletionSheetContent::of() turns a deletion state,
 * error, e-mail, code flag and resend delay into a page with its enabled controls and texts; a
 * table covers the controls, and separate tests cover the texts. The last part covers the digit
 * filter and the validator that rewrites the field together with the cursor position.
 */
#include "Settings/AccountDeletion/AccountDeletionSheetContent.h"
#include "Settings/AccountDeletion/DeletionCodeValidator.h"

#include "Localization/L10n.h"

#include "Fakes/TableFlags.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Page = AccountDeletionSheetContent::Page;
using Resend = AccountDeletionSheetContent::Resend;
using State = QuilloAccountDeletionState;

const ActiveAccountDeletionChallenge challenge {u"challenge000001"_s,
    QDateTime(QDate(2026, 1, 1), QTime(0, 10), Qt::UTC),
    QDateTime(QDate(2026, 1, 1), QTime(0, 1), Qt::UTC)};

// What the sheet shows of a state, beside the texts.
struct Shown
{
    Page page;
    bool requesting;
    Resend resend;
    bool sendEnabled;
    bool codeFieldEnabled;
    bool cancelEnabled;
    bool deleteEnabled;
    bool showsAppleNotice;
    bool dismissible;

    // Compares all nine fields, so one expectation covers a whole table row.
    bool operator==(const Shown &) const = default;
};

struct Case
{
    const char *name;
    AccountDeletionSheetContent::State state;
    Shown expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then show the row's name instead of raw bytes.
void PrintTo(const Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The values go by position. Six flags stand side by side, so swapping two would still compile;
// keep the order of Shown.
Shown shown(const AccountDeletionSheetContent &content)
{
    return {content.page, content.requesting, content.resend, content.sendEnabled,
        content.codeFieldEnabled, content.cancelEnabled, content.deleteEnabled,
        content.showsAppleNotice, content.dismissible};
}

class AccountDeletionSheetPageTest : public testing::TestWithParam<Case>
{ };

// An accepted code enables Delete only while the code is awaited: the resend and deleting rows
// pass it too and still expect Delete disabled. In the code entry rows the delay picks the resend
// control, as 42 and 12 give the countdown and 0 the link.
TEST_P(AccountDeletionSheetPageTest, ShowsThePageOfTheStateWithWhatActsOnIt)
{
    EXPECT_EQ(shown(AccountDeletionSheetContent::of(GetParam().state)), GetParam().expected);
}

// State: deletion, error, e-mail, code accepted, resend delay.
// Shown: page, requesting, resend, send, field, cancel, delete, Apple notice, dismissible.
INSTANTIATE_TEST_SUITE_P(States, AccountDeletionSheetPageTest,
    testing::Values(Case {"IdleShowsNothing", {State::idle(), {}, {}, no, 0},
                        {Page::none, no, Resend::link, no, no, no, no, no, yes}},
        Case {"NoticeOffersTheCode", {State::notice(), {}, {}, no, 0},
            {Page::notice, no, Resend::link, yes, no, yes, no, no, yes}},
        Case {"FirstRequestWaitsOnTheNoticeWithCancelStillEnabled",
            {State::requestingCode(std::nullopt), {}, {}, no, 0},
            {Page::notice, yes, Resend::link, no, no, yes, no, no, yes}},
        Case {"ResendWaitsOnTheCodeEntryWithEverythingDisabled",
            {State::requestingCode(challenge), {}, {}, yes, 0},
            {Page::verification, yes, Resend::sending, no, no, no, no, no, yes}},
        Case {"CodeEntryCountsDownToTheResend", {State::awaitingCode(challenge), {}, {}, no, 42},
            {Page::verification, no, Resend::countdown, no, yes, yes, no, no, yes}},
        Case {"CodeEntryOffersTheResendOnceItsTimeHasCome",
            {State::awaitingCode(challenge), {}, {}, no, 0},
            {Page::verification, no, Resend::link, no, yes, yes, no, no, yes}},
        Case {"AnAcceptedCodeEnablesDelete", {State::awaitingCode(challenge), {}, {}, yes, 12},
            {Page::verification, no, Resend::countdown, no, yes, yes, yes, no, yes}},
        Case {"DeletingCannotBeDismissed", {State::deleting(challenge), {}, {}, yes, 0},
            {Page::deleting, no, Resend::link, no, no, no, no, no, no}},
        Case {"DeletedWithoutTheProvidersAction", {State::deleted(false), {}, {}, no, 0},
            {Page::success, no, Resend::link, no, no, no, no, no, yes}},
        Case {"DeletedWithTheProvidersAction", {State::deleted(true), {}, {}, no, 0},
            {Page::success, no, Resend::link, no, no, no, no, yes, yes}}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(AccountDeletionSheetContentTest, TheErrorLineShowsOnTheNoticeAndCodeEntryOnly)
{
    // Both forms of requestingCode are here, since the first request stays on the notice and a
    // resend on the code entry.
    for (const State &state : {State::notice(), State::requestingCode(std::nullopt),
             State::awaitingCode(challenge), State::requestingCode(challenge)}) {
        EXPECT_EQ(AccountDeletionSheetContent::of(
                      {.deletion = state, .error = QuilloAccountDeletionError::network})
                      .error,
            L10n::string(u"account.deletion.error.network"));
    }
    // The error is still set, but these pages drop it.
    for (const State &state : {State::deleting(challenge), State::deleted(true)})
        EXPECT_EQ(AccountDeletionSheetContent::of(
                      {.deletion = state, .error = QuilloAccountDeletionError::network})
                      .error,
            std::nullopt);
}

TEST(AccountDeletionSheetContentTest, TheCodeEntryNamesTheAddressAndTheSecondsToWait)
{
    const auto content = AccountDeletionSheetContent::of(
        {State::awaitingCode(challenge), std::nullopt, u"ada@example.com"_s, false, 31});
    EXPECT_EQ(
        content.sentLine, L10n::format(u"account.deletion.verify.sent", {u"ada@example.com"_s}));
    EXPECT_EQ(
        content.resendCountdown, L10n::format(u"account.deletion.verify.resend_in", {u"31"_s}));
    // The comparisons above would hold even if the translated text had no placeholder, so these
    // check that the values really appear.
    EXPECT_TRUE(content.sentLine.contains(u"ada@example.com"_s));
    EXPECT_TRUE(content.resendCountdown.contains(u"31"_s));
}

struct Typed
{
    const char16_t *typed;
    const char16_t *code;
};

class DeletionCodeFilterTest : public testing::TestWithParam<Typed>
{ };

// The code is text and not a number, so a leading zero stays. Digits of other scripts, such as the
// full-width and Arabic-Indic ones, are dropped like letters, and "+12.5e3" keeps 1, 2, 5 and 3.
TEST_P(DeletionCodeFilterTest, KeepsTheFirstSixAsciiDigits)
{
    EXPECT_EQ(
        filteredDeletionCode(QStringView(GetParam().typed)), QString::fromUtf16(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeletionCodeFilterTest,
    testing::Values(Typed {u"12a3", u"123"}, Typed {u"123 456 789", u"123456"},
        Typed {u"123-456", u"123456"}, Typed {u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", u""},
        Typed {u"\u0661\u0662\u0663", u""}, Typed {u"1234567", u"123456"},
        Typed {u"+12.5e3", u"1253"}, Typed {u"012345", u"012345"}));

// In "12a34" the cursor at 3 stands after the letter. Two kept digits lie before it, so it moves
// to 2. Four digits are already Acceptable, so this validator does not insist on a full code.
TEST(DeletionCodeValidatorTest, RewritesTheFieldAndKeepsTheCursorAfterWhatItFollowed)
{
    const DeletionCodeValidator validator;
    QString input = u"12a34"_s;
    int position = 3;
    EXPECT_EQ(validator.validate(input, position), QValidator::Acceptable);
    EXPECT_EQ(input, u"1234"_s);
    EXPECT_EQ(position, 2);
}

} // namespace

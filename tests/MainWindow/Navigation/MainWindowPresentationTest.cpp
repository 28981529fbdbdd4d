/*
 * Checks the functions that turn account values into what the main window shows: the choice of
 * sidebar layout, the state of the sign-in screen, and the texts, symbols and grouping of the
 * account menu. Each test passes literal rows through the functions and compares what they return,
 * so it needs no window, model or event loop. The tests share no state and can run in any order.
 */
#include "MainWindow/Navigation/MainWindowPresentation.h"
#include "MainWindow/Navigation/AuthenticationScreenState.h"
#include "MainWindow/Navigation/SidebarAccountMenuItem.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Status = QuilloAccountStatus;

TEST(MainWindowPresentationTest, SidebarShowsWhenSignedInOrCompletingForAnAccountOnScreen)
{
    struct Case
    {
        Status status;
        QString email;
        bool sidebar;
    };
    const Case cases[] = {
        {Status::signedIn, u""_s, true},
        {Status::signedIn, u"ada@example.com"_s, true},
        {Status::submitting, u"ada@example.com"_s, true},
        {Status::submitting, u""_s, false},
        {Status::signedOut, u""_s, false},
        {Status::restoring, u"ada@example.com"_s, false},
        {Status::expired, u"ada@example.com"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.status));
        EXPECT_EQ(showsSidebarLayout(c.status, c.email), c.sidebar);
    }
    // Takes no email, so submitting keeps the menu open even in the case where the sidebar layout
    // is not shown.
    EXPECT_FALSE(closesAccountMenu(Status::submitting));
    EXPECT_FALSE(closesAccountMenu(Status::signedIn));
    for (const Status status : {Status::signedOut, Status::restoring, Status::expired})
        EXPECT_TRUE(closesAccountMenu(status));
}

TEST(MainWindowPresentationTest, SignInScreenFollowsTheAccountValues)
{
    using State = AuthenticationScreenState;
    using Area = State::StatusArea;
    using Line = State::ProgressLine;
    using Method = QuilloAuthenticationMethod;
    struct Case
    {
        const char *label;
        Status status;
        bool pending;
        std::optional<Method> method;
        std::optional<QString> message;
        // Marks the message as good news; the "Signed out" row expects such a message to be
        // dropped, not shown as a failure.
        bool success;
        // Rows fill this by position, so reordering the members of the state means reordering
        // every row.
        State expected;
    };
    const QString failure = u"Couldn't reach the server."_s;
    // Two rows fix which value wins. Submitting with a pending attempt gives the opening line, not
    // the waiting one; restoring with a pending attempt and a method shows neither, yet keeps the
    // failure.
    const Case cases[] = {
        {"idle", Status::signedOut, false, std::nullopt, std::nullopt, false,
            {Area::methods, true, Line::none, std::nullopt, std::nullopt}},
        {"expired with a failure", Status::expired, false, std::nullopt, failure, false,
            {Area::methods, true, Line::none, std::nullopt, failure}},
        {"success never shown", Status::signedOut, false, std::nullopt, u"Signed out"_s, true,
            {Area::methods, true, Line::none, std::nullopt, std::nullopt}},
        {"restoring keeps a failure", Status::restoring, true, Method::apple, failure, false,
            {Area::restoring, false, Line::none, std::nullopt, failure}},
        {"opening", Status::submitting, false, Method::apple, std::nullopt, false,
            {Area::methods, false, Line::opening, Method::apple, std::nullopt}},
        {"waiting for the browser", Status::signedOut, true, std::nullopt, std::nullopt, false,
            {Area::methods, true, Line::waiting, std::nullopt, std::nullopt}},
        {"exchanging the code", Status::submitting, true, std::nullopt, std::nullopt, false,
            {Area::methods, false, Line::opening, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        // Several rows share a status, so the label is what identifies a failing one.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(State::of(c.status, c.pending, c.method, c.message, c.success), c.expected);
    }
}

TEST(MainWindowPresentationTest, AccountMenuItemsHaveTheirTextsSymbolsAndGroups)
{
    using Item = SidebarAccountMenuItem;
    struct Case
    {
        Item item;
        const char16_t *key;
        const char16_t *symbol;
        const char16_t *identifier;
    };
    // Sign out breaks the pattern: its key lacks the "account.menu." prefix of the others.
    const Case cases[] = {
        {Item::preferences, u"account.menu.preferences", u"gearshape",
            u"sidebar.account.preferences"},
        {Item::feedback, u"account.menu.feedback", u"envelope", u"sidebar.account.feedback"},
        {Item::help, u"account.menu.help", u"questionmark.circle", u"sidebar.account.help"},
        {Item::signOut, u"account.sign_out", u"rectangle.portrait.and.arrow.right",
            u"sidebar.account.signOut"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(titleKey(c.item), QString::fromUtf16(c.key));
        EXPECT_EQ(symbolName(c.item), QString::fromUtf16(c.symbol));
        EXPECT_EQ(accessibilityIdentifier(c.item), QString::fromUtf16(c.identifier));
    }
    // List equality also fixes the order of groups and items. The outer parentheses stop the macro
    // from splitting the braced list at its commas.
    EXPECT_EQ(accountMenuSections(),
        (QList<QList<Item>> {{Item::preferences, Item::feedback}, {Item::help, Item::signOut}}));
}

} // namespace

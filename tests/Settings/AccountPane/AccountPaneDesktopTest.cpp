/*
 * Checks the account pane inside the real settings window: its delete button, the summary of a
 * signed-in account and the retention choices of a local history. The delete button starts the
 * flow in the model, and the pane mirrors the flow's state back as its enabled flag and
 * description. The tests read both ends, the widgets and the model, and one reads the
 * accessibility tree as a screen reader gets it. Where a test needs an account, signIn() comes
 * before showAccountPane(), since it makes a new model.
 */
#include "Settings/AccountPane/AccountPane.h"

#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QComboBox>
#include <QPushButton>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class AccountPaneDesktopTest : public SettingsWindowFixture
{
protected:
    AccountPane &showAccountPane()
    {
        showSettings(SettingsDestination::account);
        AccountPane *pane = coordinator->settingsWindow().window()->findChild<AccountPane *>();
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    void signIn()
    {
        keychain->token = u"stored-token"_s;
        model = makeModel();
        startSignedIn(*model);
    }
};

TEST_F(AccountPaneDesktopTest, TheDeleteButtonOpensTheNoticeWithAClearedCodeAndError)
{
    signIn();
    AccountPane &pane = showAccountPane();
    // Only the step of one is checked, as the starting number does not matter.
    const int revision = model->accountDeletion().inputResetRevision();
    ASSERT_TRUE(pane.deleteButton()->isEnabled());
    EXPECT_EQ(pane.deleteButton()->accessibleDescription(),
        L10n::string(u"account.deletion.danger_detail"));

    pane.deleteButton()->click();

    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::notice());
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision + 1);
    EXPECT_EQ(model->accountDeletion().error(), std::nullopt);
    // An open flow counts as busy, so the button cannot start a second one.
    EXPECT_FALSE(pane.deleteButton()->isEnabled());
    EXPECT_EQ(pane.deleteButton()->accessibleDescription(), L10n::string(u"account.deletion.busy"));
}

TEST_F(AccountPaneDesktopTest, TheDeleteButtonDoesNothingWhileADictationRuns)
{
    signIn();
    AccountPane &pane = showAccountPane();
    const int revision = model->accountDeletion().inputResetRevision();
    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(pane.deleteButton()->isEnabled());
    EXPECT_EQ(pane.deleteButton()->accessibleDescription(), L10n::string(u"account.deletion.busy"));

    pane.deleteButton()->click();
    // A disabled button ignores click(), so the model is also called directly to show that it
    // refuses by itself.
    model->beginAccountDeletion();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision);
}

TEST_F(AccountPaneDesktopTest, TheSummaryShowsTheAccountAsOneAccessibleElement)
{
    signIn();
    AccountPane &pane = showAccountPane();
    const QWidget *summary = pane.findChild<QWidget *>(u"settings.account.summary"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->accessibleName(),
        L10n::format(u"account.settings.accessibility",
            {model->accountSession().name(), model->accountSession().email()}));
}

// Over the accessibility bus, as a screen reader reads it: one text with the name and the e-mail,
// and neither the initials nor the two lines on their own.
TEST_F(AccountPaneDesktopTest, ScreenReadersReadTheSummaryAsOneTextWithoutTheInitials)
{
    signIn();
    showAccountPane();
    const AccountSessionFlow &account = model->accountSession();
    // Empty initials would match each unnamed node in the loop and fail the last check for the
    // wrong reason.
    ASSERT_FALSE(account.initials().isEmpty());
    const QString summary
        = L10n::format(u"account.settings.accessibility", {account.name(), account.email()});

    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    ASSERT_TRUE(tree);
    QList<const AccessibilityBusNode *> summaries;
    QStringList readAlone;
    for (const AccessibilityBusNode *node : tree->all()) {
        // A node counts as the summary only if its whole name is the combined text; a separate
        // node with just the name, the e-mail or the initials lands in readAlone.
        if (node->name == summary)
            summaries.append(node);
        if (node->name == account.initials() || node->name == account.name()
            || node->name == account.email())
            readAlone.append(node->name);
    }
    // Must be checked first, as summaries[0] is read next.
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0]->roleName, u"label"_s);
    EXPECT_TRUE(summaries[0]->children.isEmpty());
    EXPECT_EQ(readAlone, QStringList());
}

// No sign-in here, so the history is local: the pane offers the retention choices and hides the
// refresh button.
TEST_F(AccountPaneDesktopTest, ALocalHistoryOffersItsRetentionInTheFiveChoices)
{
    AccountPane &pane = showAccountPane();
    EXPECT_TRUE(pane.retentionPicker()->isVisible());
    EXPECT_FALSE(pane.refreshButton()->isVisible());
    EXPECT_FALSE(pane.activityIndicator()->isVisible());
    QStringList titles;
    for (int index = 0; index < pane.retentionPicker()->count(); ++index)
        titles.append(pane.retentionPicker()->itemText(index));
    // List equality also fixes the order and the number of choices.
    EXPECT_EQ(titles,
        QStringList({L10n::string(u"history.retention.0"), L10n::string(u"history.retention.7"),
            L10n::string(u"history.retention.30"), L10n::string(u"history.retention.60"),
            L10n::string(u"history.retention.90")}));
    // The picker must start on the history's current retention and not simply on its first entry.
    EXPECT_EQ(pane.retentionPicker()->currentText(), title(history->retention()));
}

} // namespace

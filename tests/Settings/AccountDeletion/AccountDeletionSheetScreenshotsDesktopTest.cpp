/*
 * Compares pictures of the sheet with stored reference images, once per language for each page.
 * SetUp() leaves the tests on the open notice; they then walk the flow to their page, and
 * expectLooksLike() lets pending events run before it takes the picture.
 */
#include "Fakes/ReferenceScreenshot.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// How the sheet looks on each of its pages, in English and in Arabic (the English texts laid out
// right to left).
class AccountDeletionSheetScreenshotsDesktopTest
    : public AccountDeletionSheetFixture
    , public testing::WithParamInterface<InterfaceLanguage>
{
protected:
    void SetUp() override
    {
        AccountDeletionSheetFixture::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // set-up would go on in a test already skipped.
        if (IsSkipped())
            return;
        // Signing in creates the model, which has to exist before its language is set; openSheet()
        // then finds it and does not sign in again.
        signIn();
        model->setInterfaceLanguage(GetParam());
        processPendingEvents();
        openSheet();
    }

    void expectLooksLike(const QString &base)
    {
        processPendingEvents();
        const QString name = GetParam() == InterfaceLanguage::arabic ? base + u"-arabic"_s : base;
        EXPECT_TRUE(matchesReferenceScreenshot(
            sheet()->grab().toImage(), u"Settings/AccountDeletion/Screenshots"_s, name));
    }

    // The code typed and refused by the server.
    void refuseCode()
    {
        reachCodeEntry();
        type(u"000000"_s);
        button(u"account.deletion.confirm"_s)->click();
        EXPECT_TRUE(
            processEventsUntil([this] { return accountClient->deletionReply.isWaiting(); }));
        accountClient->deletionReply.resolve(QuilloAccountDeletionError::invalidVerification);
        EXPECT_TRUE(
            processEventsUntil([this] { return model->accountDeletion().error().has_value(); }));
        // The refusal has emptied the field, so this leaves five digits there, one short of
        // enabling the delete button.
        type(u"12345"_s);
    }
};

TEST_P(AccountDeletionSheetScreenshotsDesktopTest, Notice)
{
    expectLooksLike(u"deletion-notice"_s);
}

TEST_P(AccountDeletionSheetScreenshotsDesktopTest, CodeEntryWithAnError)
{
    refuseCode();
    expectLooksLike(u"deletion-code-error"_s);
}

TEST_P(AccountDeletionSheetScreenshotsDesktopTest, Deleting)
{
    reachCodeEntry();
    type(u"123456"_s);
    button(u"account.deletion.confirm"_s)->click();
    EXPECT_TRUE(processEventsUntil([this] { return accountClient->deletionReply.isWaiting(); }));
    expectLooksLike(u"deletion-deleting"_s);
    // Answered only after the picture, since the answer would move the sheet on to the success
    // page.
    accountClient->deletionReply.resolve(false);
}

TEST_P(AccountDeletionSheetScreenshotsDesktopTest, DeletedWithTheProvidersNotice)
{
    reachCodeEntry();
    type(u"123456"_s);
    button(u"account.deletion.confirm"_s)->click();
    EXPECT_TRUE(processEventsUntil([this] { return accountClient->deletionReply.isWaiting(); }));
    accountClient->deletionReply.resolve(true);
    EXPECT_TRUE(processEventsUntil([this] {
        return model->accountDeletion().state().kind() == QuilloAccountDeletionState::Kind::deleted;
    }));
    expectLooksLike(u"deletion-deleted"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountDeletionSheetScreenshotsDesktopTest,
    testing::Values(InterfaceLanguage::english, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        // The suffix becomes part of the test name, so it must be unique and hold no spaces or
        // dashes.
        return info.param == InterfaceLanguage::arabic ? "Arabic" : "English";
    });

} // namespace

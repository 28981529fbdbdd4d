/*
 * Runs PrivateFolder::make in a temporary directory and checks the resulting modes with system
 * calls. The base folder it is given must keep its mode, the folders it is asked for below that
 * must end up as 0700, and a symbolic link in the place of one must be refused and logged.
 */
#include "Support/PrivateFolder.h"

#include "Fakes/CapturingLogSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Uses lstat so that a link would report its own mode, not its target's. The mask drops the file
// type. A failure gives 0, which no test expects, so a missing folder fails the comparison.
mode_t permissions(const QString &path)
{
    struct stat status
    { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs on.
void setPermissions(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

class PrivateFolderTest : public testing::Test
{
protected:
    QString user() const { return base.path() + u"/share"_s; }
    QString quillo() const { return user() + u"/Quillo"_s; }

    QTemporaryDir base;
};

TEST_F(PrivateFolderTest, MakesEachFolderOfOursPrivateAndLeavesTheUsersAlone)
{
    ASSERT_TRUE(QDir().mkpath(user()));
    // Set explicitly, because the mode mkpath leaves depends on the process's umask.
    setPermissions(user(), 0755);

    EXPECT_EQ(PrivateFolder::make(user(), u"Quillo/CloudHistory/production"),
        quillo() + u"/CloudHistory/production"_s);

    EXPECT_EQ(permissions(user()), 0755u);
    for (const QString &ours :
        {quillo(), quillo() + u"/CloudHistory"_s, quillo() + u"/CloudHistory/production"_s})
        EXPECT_EQ(permissions(ours), 0700u) << ours.toStdString();
}

TEST_F(PrivateFolderTest, ClosesAFolderOfOursThatOthersCouldEnter)
{
    // Made by an earlier version, or by hand.
    ASSERT_TRUE(QDir().mkpath(quillo() + u"/CloudHistory"_s));
    setPermissions(quillo(), 0755);
    setPermissions(quillo() + u"/CloudHistory"_s, 0777);

    // The last folder does not exist yet, so one call has to tighten two folders and create a
    // third.
    ASSERT_TRUE(PrivateFolder::make(user(), u"Quillo/CloudHistory/production"));

    EXPECT_EQ(permissions(quillo()), 0700u);
    EXPECT_EQ(permissions(quillo() + u"/CloudHistory"_s), 0700u);
}

TEST_F(PrivateFolderTest, RefusesALinkWhereAFolderOfOursBelongsWithoutFollowingIt)
{
    const auto log = std::make_shared<CapturingLogSink>();
    const ScopedLogSink scopedLog(log);
    const QString target = base.path() + u"/elsewhere"_s;
    ASSERT_TRUE(QDir().mkpath(target));
    // Had the link been followed, this mode would have turned into 0700.
    setPermissions(target, 0755);
    ASSERT_TRUE(QDir().mkpath(quillo()));
    const struct
    {
        const char *name;
        QString link;
        QString ours;
    } cases[] = {
        {"the top folder", quillo() + u"/PersonalVocabulary"_s, u"Quillo/PersonalVocabulary"_s},
        {"a folder below", quillo() + u"/CloudHistory/production"_s,
            u"Quillo/CloudHistory/production/abc123"_s},
    };
    for (const auto &c : cases) {
        // Creates only the parent, since the link itself takes the last name. In the second case
        // the link sits in the middle of the requested path, with abc123 still to come below it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).path())) << c.name;
        ASSERT_TRUE(QFile::link(target, c.link)) << c.name;

        EXPECT_EQ(PrivateFolder::make(user(), c.ours), std::nullopt) << c.name;

        EXPECT_EQ(permissions(target), 0755u) << c.name;
        EXPECT_TRUE(QDir(target).isEmpty()) << c.name;
        ASSERT_FALSE(log->entries().isEmpty()) << c.name;
        EXPECT_EQ(log->entries().last().line, u"private_folder_refused path="_s + c.link) << c.name;
    }
}

} // namespace

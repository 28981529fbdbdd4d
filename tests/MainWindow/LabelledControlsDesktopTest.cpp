#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Reads the program's accessibility tree over the bus as a screen reader does: every pop-up list
// is labelled by a title of its own and named by it, never by the value it shows. Returns the
// titles that label the lists.
QStringList labelsOfListsOnTheBus()
{
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    EXPECT_TRUE(tree.has_value()) << "the accessibility bus cannot be read";
    if (!tree)
        return {};
    QStringList labels;
    for (const AccessibilityBusNode *node : tree->all()) {
        if (node->roleName != u"combo box"_s)
            continue;
        EXPECT_FALSE(node->labelledBy.isEmpty())
            << "the list showing \"" << node->name.toStdString() << "\" has no label";
        for (const QString &label : node->labelledBy)
            EXPECT_FALSE(label.isEmpty()) << "the list showing \"" << node->name.toStdString()
                                          << "\" is labelled by an unnamed element";
        EXPECT_TRUE(node->labelledBy.contains(node->name))
            << "the list is named \"" << node->name.toStdString() << "\", not by its label";
        labels += node->labelledBy;
    }
    return labels;
}

class SettingsLabelledControlsDesktopTest : public SettingsWindowFixture
{ };

// The settings' lists are read as "Microphone", "Other Audio" and "Server History", whatever
// they show.
TEST_F(SettingsLabelledControlsDesktopTest, EveryListIsNamedByItsLabel)
{
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    QStringList labels;
    forEachOfferedPane(window, [&](QAbstractButton &) { labels += labelsOfListsOnTheBus(); });
    for (const char16_t *key :
        {u"menu.microphone.title", u"settings.system_audio.title", u"history.retention.title"})
        EXPECT_TRUE(labels.contains(L10n::string(key))) << QString::fromUtf16(key).toStdString();
}

class MainWindowLabelledControlsDesktopTest : public MainWindowFixture
{ };

TEST_F(MainWindowLabelledControlsDesktopTest, EveryListIsNamedByItsLabel)
{
    labelsOfListsOnTheBus();
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        labelsOfListsOnTheBus();
    }
}

} // namespace

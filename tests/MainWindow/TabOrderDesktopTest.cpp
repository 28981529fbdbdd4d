#include "Fakes/FocusShown.h"
#include "MainWindow/MainWindowFixture.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Tab goes through the controls of `scope` (the part of its window a page or pane fills) in the
// order a reader meets them: down the scope, and along a row from its leading edge. Two controls
// whose heights overlap stand on one row.
void expectReadingOrder(QWidget &scope, QWidget &start)
{
    QWidget &window = *scope.window();
    const bool rightToLeft = window.layoutDirection() == Qt::RightToLeft;
    std::optional<QRect> before;
    std::string previous;
    for (const QPointer<QWidget> &stop : tabStopsOf(window, start)) {
        if (!stop || !scope.isAncestorOf(stop) || !stop->isVisible())
            continue;
        const QRect here(stop->mapTo(&window, QPoint()), stop->size());
        if (before) {
            const bool sameRow = before->top() < here.bottom() && here.top() < before->bottom();
            const bool leadingFirst
                = rightToLeft ? before->right() > here.right() : before->left() < here.left();
            EXPECT_TRUE(sameRow ? leadingFirst : before->top() < here.top())
                << focusStopName(stop) << " follows " << previous << ", which stands after it";
        }
        before = here;
        previous = focusStopName(stop);
    }
}

class MainWindowTabOrderDesktopTest : public MainWindowFixture
{ };

TEST_F(MainWindowTabOrderDesktopTest, EveryPageIsTabbedThroughInReadingOrder)
{
    expectReadingOrder(*find(u"authentication.required"_s), *view);
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        QWidget *sectionButton = find(u"sidebar."_s + rawValue(section));
        QWidget *page = nullptr;
        for (QWidget *candidate : view->findChildren<QWidget *>()) {
            if (candidate->isVisible()
                && QStringList {u"page.home"_s, u"writing-style.page"_s, u"translation.page"_s,
                    u"vocabulary.page"_s, u"page.history"_s}
                       .contains(candidate->objectName()))
                page = candidate;
        }
        ASSERT_TRUE(page);
        expectReadingOrder(*page, *sectionButton);
    }
}

class SettingsTabOrderDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsTabOrderDesktopTest, EveryPaneIsTabbedThroughInReadingOrder)
{
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    forEachOfferedPane(window, [&](QAbstractButton &entry) {
        const QString category = entry.objectName().section(u'.', 2);
        QWidget *pane = find(u"settings.detail."_s + category);
        ASSERT_TRUE(pane);
        expectReadingOrder(*pane, entry);
    });
}

} // namespace

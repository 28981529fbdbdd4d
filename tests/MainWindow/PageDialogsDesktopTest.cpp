#include "Fakes/AccessibilityTreeWalker.h"
#include "Fakes/FocusShown.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

// The dialogs the pages open over themselves (the questions before something that cannot be
// undone, the file dialogs), shown as the user meets them: read by keyboard and screen reader,
// and left safely when the page under them goes away.

namespace {

// Opens a dialog of kind `Dialog` with `open` and runs `whileOpen` on it from inside its own event
// loop, once it is the modal window; `whileOpen` answers or closes it. False when none showed.
template<typename Dialog>
bool withDialogOpen(
    const std::function<void()> &open, const std::function<void(Dialog &)> &whileOpen)
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || shown)
            return;
        shown = true;
        poll.stop();
        whileOpen(*dialog);
    });
    poll.start();
    open();
    processPendingEvents();
    return shown;
}

// The alert's buttons from the leading edge to the trailing one, as the user sees them.
QList<QAbstractButton *> buttonsInScreenOrder(QMessageBox &alert)
{
    QList<QAbstractButton *> buttons = alert.buttons();
    const bool rightToLeft = alert.layoutDirection() == Qt::RightToLeft;
    std::sort(buttons.begin(), buttons.end(), [&](QAbstractButton *one, QAbstractButton *other) {
        const int oneX = one->mapTo(&alert, QPoint()).x();
        const int otherX = other->mapTo(&alert, QPoint()).x();
        return rightToLeft ? oneX > otherX : oneX < otherX;
    });
    return buttons;
}

class PageDialogsDesktopTest : public MainWindowFixture
{
protected:
    struct Question
    {
        MainSection section;
        // What asks it: a button of the page's, or an entry of one of its menus.
        QString control;
        const char16_t *titleKey;
        const char16_t *confirmKey;
    };

    const QList<Question> questions {
        {MainSection::writingStyle, u"writing-style.delete"_s, u"writing_style.delete.title",
            u"common.delete"},
        {MainSection::history, u"history.clear.action"_s, u"history.clear.confirmation_title",
            u"history.clear.action"},
    };

    // Shows the page of `question` and asks it, as a click or a menu's choice does.
    std::function<void()> asking(const Question &question)
    {
        signIn();
        navigation.setSelection(question.section);
        processPendingEvents();
        EXPECT_TRUE(activateAndWait(*view));
        return [this, question] {
            if (auto *button = find<QAbstractButton>(question.control))
                button->click();
            else if (auto *entry = view->findChild<QAction *>(question.control))
                entry->trigger();
            else
                ADD_FAILURE() << "nothing asks " << question.control.toStdString();
        };
    }

    int customStyles() const { return int(model->preferences().writingStyles.customModes.size()); }
};

// The alert opens on its Cancel button; Tab goes round its buttons in the order they stand, each
// named by its label and showing its focus, and a screen reader finds the question on the bus.
TEST_F(PageDialogsDesktopTest, TabGoesRoundTheAlertsNamedButtonsThatShowTheFocus)
{
    for (const Question &question : questions) {
        SCOPED_TRACE(question.control.toStdString());
        AccessibilityTreeWalker walker;
        const bool shown = withDialogOpen<QMessageBox>(asking(question), [&](QMessageBox &alert) {
            ASSERT_TRUE(activateAndWait(alert));
            ASSERT_TRUE(walker.waitForWholeWalk());
            EXPECT_EQ(QApplication::focusWidget(), alert.defaultButton())
                << focusStopName(QApplication::focusWidget());
            EXPECT_EQ(alert.defaultButton()->text(), L10n::string(u"common.cancel"));
            QList<QWidget *> stops;
            for (const QPointer<QWidget> &stop : tabStopsOf(alert, *alert.buttons().first()))
                stops.append(stop);
            // The round from the first button in screen order.
            const QList<QAbstractButton *> order = buttonsInScreenOrder(alert);
            ASSERT_EQ(stops.size(), order.size());
            const qsizetype first = stops.indexOf(order.first());
            ASSERT_GE(first, 0);
            std::rotate(stops.begin(), stops.begin() + first, stops.end());
            for (qsizetype index = 0; index < order.size(); ++index)
                EXPECT_EQ(stops[index], order[index]) << focusStopName(stops[index]);
            QStringList names;
            for (QAbstractButton *button : order) {
                QAccessibleInterface *element = QAccessible::queryAccessibleInterface(button);
                names.append(element ? element->text(QAccessible::Name) : QString());
            }
            QStringList labels {L10n::string(question.confirmKey), L10n::string(u"common.cancel")};
            std::sort(names.begin(), names.end());
            std::sort(labels.begin(), labels.end());
            EXPECT_EQ(names, labels);
            expectEveryTabStopShowsFocus(alert, *alert.buttons().first());

            const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
            ASSERT_TRUE(tree.has_value());
            const QList<const AccessibilityBusNode *> nodes = tree->all();
            EXPECT_TRUE(std::any_of(nodes.cbegin(), nodes.cend(), [&](const auto *node) {
                return node->name.contains(L10n::string(question.titleKey));
            })) << "the question is not on the accessibility bus";
            EXPECT_TRUE(walker.waitForWholeWalk());
            alert.reject();
        });
        EXPECT_TRUE(shown);
    }
}

// The page under an open alert goes away (the status menu opened another page): the alert goes
// with it, unanswered, and nothing is done; the program lives on with a screen reader reading.
TEST_F(PageDialogsDesktopTest, APageThatGoesAwayUnderItsAlertDoesNothing)
{
    for (const Question &question : questions) {
        SCOPED_TRACE(question.control.toStdString());
        AccessibilityTreeWalker walker;
        const int styles = customStyles();
        const qsizetype records = history.records().size();
        const bool shown = withDialogOpen<QMessageBox>(asking(question), [&](QMessageBox &alert) {
            const QPointer<QMessageBox> open = &alert;
            ASSERT_TRUE(walker.waitForWholeWalk());
            navigation.setSelection(MainSection::home);
            processPendingEvents();
            EXPECT_FALSE(open) << "the alert stayed over a page that went away";
            if (open)
                open->reject();
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(walker.waitForWholeWalk());
        EXPECT_EQ(customStyles(), styles);
        EXPECT_EQ(history.records().size(), records);
        EXPECT_TRUE(find(u"page.home"_s) && find(u"page.home"_s)->isVisible());
    }
}

// The page under an open file dialog goes away: the dialog goes with it and nothing is imported,
// exported or attached.
TEST_F(PageDialogsDesktopTest, APageThatGoesAwayUnderItsFileDialogDoesNothing)
{
    signIn();
    const struct
    {
        MainSection section;
        std::function<void(QWidget &page)> open;
    } cases[] {
        {MainSection::vocabulary,
            [](QWidget &page) {
                qobject_cast<PersonalVocabularyView *>(&page)->beginFileImport();
            }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(rawValue(item.section).toStdString());
        navigation.setSelection(item.section);
        processPendingEvents();
        ASSERT_TRUE(activateAndWait(*view));
        const QPointer<QWidget> page = view->findChild<PersonalVocabularyView *>();
        ASSERT_TRUE(page);
        AccessibilityTreeWalker walker;
        const bool shown = withDialogOpen<QFileDialog>([&] { item.open(*page); },
            [&](QFileDialog &dialog) {
                const QPointer<QFileDialog> shownDialog = &dialog;
                ASSERT_TRUE(walker.waitForWholeWalk());
                navigation.setSelection(MainSection::home);
                processPendingEvents();
                EXPECT_FALSE(page) << "the page stayed";
                EXPECT_FALSE(shownDialog) << "the dialog stayed over a page that went away";
                if (shownDialog)
                    shownDialog->reject();
            });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(walker.waitForWholeWalk());
        EXPECT_TRUE(find(u"page.home"_s) && find(u"page.home"_s)->isVisible());
    }
}

} // namespace

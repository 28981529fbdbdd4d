#include "Fakes/AccessibilityTreeWalker.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FocusShown.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "Views/WindowScope/InterfaceLanguageFileDialog.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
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

// A language chosen while an alert is open (from the status menu) is the alert's at once: its
// question and buttons, with the focus where it was; the action then does what it says.
TEST_F(PageDialogsDesktopTest, AnOpenAlertSpeaksALanguageChosenMeanwhile)
{
    for (const Question &question : questions) {
        SCOPED_TRACE(question.control.toStdString());
        const int styles = customStyles();
        const bool shown = withDialogOpen<QMessageBox>(asking(question), [&](QMessageBox &alert) {
            ASSERT_TRUE(activateAndWait(alert));
            const QString englishTitle = alert.text();
            QWidget *const focused = QApplication::focusWidget();
            const auto texts = [&] {
                QStringList showing {alert.text()};
                for (QAbstractButton *button : buttonsInScreenOrder(alert))
                    showing.append(button->text());
                std::sort(showing.begin() + 1, showing.end());
                return showing.join(u" | "_s).toStdString();
            };
            const auto expected = [&] {
                QStringList strings {L10n::string(question.titleKey),
                    L10n::string(question.confirmKey), L10n::string(u"common.cancel")};
                std::sort(strings.begin() + 1, strings.end());
                return strings.join(u" | "_s).toStdString();
            };
            for (const InterfaceLanguage language :
                {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
                model->setInterfaceLanguage(language);
                processPendingEvents();
                EXPECT_EQ(texts(), expected());
                EXPECT_EQ(alert.text() == englishTitle, language == InterfaceLanguage::english);
                EXPECT_EQ(QApplication::focusWidget(), focused)
                    << focusStopName(QApplication::focusWidget());
            }
            const QList<QAbstractButton *> buttons = alert.buttons();
            const auto confirm
                = std::find_if(buttons.cbegin(), buttons.cend(), [&](QAbstractButton *button) {
                      return button->text() == L10n::string(question.confirmKey);
                  });
            ASSERT_NE(confirm, buttons.cend());
            (*confirm)->click();
        });
        EXPECT_TRUE(shown);
        if (question.section == MainSection::writingStyle)
            EXPECT_EQ(customStyles(), styles - 1);
        else
            EXPECT_TRUE(processEventsUntil([&] { return history.records().isEmpty(); }));
    }
}

// A language chosen while a file dialog is open is its caption's and name filter's at once; the
// name typed, its extension and the focus stay as they were.
TEST_F(PageDialogsDesktopTest, AnOpenFileDialogSpeaksALanguageChosenMeanwhile)
{
    signIn();
    navigation.setSelection(MainSection::vocabulary);
    processPendingEvents();
    ASSERT_TRUE(activateAndWait(*view));
    auto *page = view->findChild<PersonalVocabularyView *>();
    ASSERT_TRUE(page);
    const auto importTexts = [] {
        return InterfaceLanguageFileDialog::Texts {L10n::string(u"vocabulary.import.file"),
            L10n::string(u"vocabulary.import.file_types") + u" (*.csv *.CSV *.txt *.TXT)"_s};
    };
    const auto exportTexts = [] {
        return InterfaceLanguageFileDialog::Texts {L10n::string(u"vocabulary.export.action"),
            L10n::string(u"vocabulary.import.source.csv") + u" (*.csv *.CSV)"_s};
    };
    const struct
    {
        const char *name;
        InterfaceLanguageFileDialog::LocalizedTexts expected;
        std::function<void()> open;
    } cases[] {
        {"the vocabulary's import", importTexts, [&] { page->beginFileImport(); }},
        {"a save dialog", exportTexts,
            [&] {
                auto *dialog = new InterfaceLanguageFileDialog(
                    page, exportTexts, QDir::temp().filePath(u"Vocabulary.csv"_s));
                dialog->setAcceptMode(QFileDialog::AcceptSave);
                InterfaceLanguageFileDialog::run(dialog);
            }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        const bool shown = withDialogOpen<QFileDialog>(item.open, [&](QFileDialog &dialog) {
            ASSERT_TRUE(activateAndWait(dialog));
            auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            auto *types = dialog.findChild<QComboBox *>(u"fileTypeCombo"_s);
            ASSERT_TRUE(name && types);
            name->setFocus();
            name->setText(u"my words.txt"_s);
            const QString englishCaption = dialog.windowTitle();
            for (const InterfaceLanguage language :
                {InterfaceLanguage::arabic, InterfaceLanguage::english}) {
                model->setInterfaceLanguage(language);
                processPendingEvents();
                const InterfaceLanguageFileDialog::Texts expected = item.expected();
                EXPECT_EQ(dialog.windowTitle().toStdString(), expected.caption.toStdString());
                EXPECT_EQ(
                    dialog.windowTitle() == englishCaption, language == InterfaceLanguage::english);
                EXPECT_EQ(types->count(), 1);
                EXPECT_EQ(types->itemText(0).toStdString(), expected.filter.toStdString());
                EXPECT_EQ(name->text().toStdString(), "my words.txt");
                EXPECT_EQ(QApplication::focusWidget(), name)
                    << focusStopName(QApplication::focusWidget());
            }
            dialog.reject();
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

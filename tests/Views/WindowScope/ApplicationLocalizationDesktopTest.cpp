/*
 * Checks that the texts Qt supplies itself, such as a message box's buttons and a text field's
 * context menu, follow the interface language while the application runs. Each test picks a
 * language, creates ApplicationLocalization, then switches and reads the texts from newly built
 * widgets. hasQtTranslation tells whether Qt has a translation for the current language.
 */
#include "Views/WindowScope/ApplicationLocalization.h"

#include "Fakes/ApplicationLocalizationFixture.h"
#include "Fakes/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using ApplicationLocalizationDesktopTest = ApplicationLocalizationFixture;

// The first row of a text field's own context menu, without its key chord.
QString firstContextMenuRow(QMenu &menu)
{
    const QList<QAction *> actions = menu.actions();
    // Qt puts the shortcut after a tab in the row's text, so "&Undo" followed by a tab and
    // "Ctrl+Z" gives "&Undo". The mnemonic's ampersand stays.
    return actions.isEmpty() ? QString() : actions.first()->text().section(u'\t', 0, 0);
}

TEST_F(ApplicationLocalizationDesktopTest, QtsOwnTextsAndDirectionFollowTheInterfaceLanguage)
{
    struct Case
    {
        InterfaceLanguage language;
        QString ok;
        QString cancel;
        QString undo;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {InterfaceLanguage::german, u"OK"_s, u"Abbrechen"_s, u"&Rückgängig"_s, Qt::LeftToRight},
        {InterfaceLanguage::arabic, u"حسنًا"_s, u"ألغِ"_s, u"&تراجع"_s, Qt::RightToLeft},
        {InterfaceLanguage::english, u"OK"_s, u"Cancel"_s, u"&Undo"_s, Qt::LeftToRight},
    };
    // German is already chosen when the object is created, so the first case checks the language
    // found at the start and the later ones check a switch.
    choose(InterfaceLanguage::german);
    localization = std::make_unique<ApplicationLocalization>();
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.language).toStdString());
        choose(c.language);
        EXPECT_TRUE(localization->hasQtTranslation());

        QMessageBox box(
            QMessageBox::Warning, u"Quillo"_s, u"Text"_s, QMessageBox::Ok | QMessageBox::Cancel);
        // show returns at once, where exec would wait for an answer.
        box.show();
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), c.ok);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), c.cancel);
        EXPECT_EQ(box.layoutDirection(), c.direction);

        QLineEdit field(u"Text"_s);
        // The caller owns the menu Qt creates here. It is declared after the field and so is
        // destroyed before it.
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        EXPECT_EQ(firstContextMenuRow(*menu), c.undo);
        EXPECT_EQ(menu->layoutDirection(), c.direction);
    }
}

TEST_F(ApplicationLocalizationDesktopTest, ALanguageQtHasNoTranslationForLeavesQtsTextsInEnglish)
{
    // Starting in German gives Qt a translation to drop. Starting in English, leftover texts would
    // look the same as the expected ones.
    choose(InterfaceLanguage::german);
    localization = std::make_unique<ApplicationLocalization>();
    choose(InterfaceLanguage::welsh);
    EXPECT_FALSE(localization->hasQtTranslation());
    QLineEdit field(u"Text"_s);
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    EXPECT_EQ(firstContextMenuRow(*menu), u"&Undo"_s) << "the German translation was left behind";
}

} // namespace

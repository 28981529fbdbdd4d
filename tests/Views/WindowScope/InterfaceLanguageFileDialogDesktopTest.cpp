#include "Views/WindowScope/InterfaceLanguageFileDialog.h"

#include "Fakes/ApplicationLocalizationFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Localization/L10n.h"
#include "Views/WindowScope/ApplicationLocalization.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The texts of a dialog captioned "Quillo" that shows `filter`.
InterfaceLanguageFileDialog::LocalizedTexts captioned(const QString &filter)
{
    return [filter] { return InterfaceLanguageFileDialog::Texts {u"Quillo"_s, filter}; };
}

// Qt's own file dialog, the one the headless desktop offers, over a folder with one file of 94
// bytes, with Qt's texts and direction in the interface language.
class InterfaceLanguageFileDialogDesktopTest : public ApplicationLocalizationFixture
{
protected:
    void SetUp() override
    {
        ApplicationLocalizationFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(u"notes.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(94, 'a'));
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        localization = std::make_unique<ApplicationLocalization>();
    }
    QTemporaryDir folder;
    const QDateTime modified {QDate(2026, 12, 16), QTime(9, 30)};
};

// The type as the desktop's type database describes it in each language, whatever the system's.
TEST_F(InterfaceLanguageFileDialogDesktopTest, SizesTypesAndDatesAreWrittenInTheInterfaceLanguage)
{
    const struct
    {
        InterfaceLanguage language;
        QString type;
    } cases[] {
        {InterfaceLanguage::german, u"Einfaches Textdokument"_s},
        {InterfaceLanguage::arabic, u"مستند نصي مجرد"_s},
        {InterfaceLanguage::english, u"plain text document"_s},
    };
    for (const auto &[language, type] : cases) {
        SCOPED_TRACE(rawValue(language).toStdString());
        choose(language);
        InterfaceLanguageFileDialog dialog(nullptr, captioned(u"(*.txt)"_s), folder.path());
        dialog.show();
        const QAbstractProxyModel *listed = dialog.proxyModel();
        ASSERT_NE(listed, nullptr);
        const auto *files = qobject_cast<const QFileSystemModel *>(listed->sourceModel());
        ASSERT_NE(files, nullptr);
        const QModelIndex file = files->index(folder.filePath(u"notes.txt"_s));
        ASSERT_TRUE(processEventsUntil([&] { return files->size(file) == 94; }));

        const QModelIndex row = listed->mapFromSource(file);
        const QLocale locale(L10n::localeIdentifier());
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), locale.formattedDataSize(94));
        EXPECT_EQ(row.siblingAtColumn(3).data().toString(),
            locale.toString(modified, QLocale::ShortFormat));
        EXPECT_EQ(row.siblingAtColumn(2).data().toString(), type);
    }
}

// The size, type and date columns are as wide as what they show, in the interface language:
// "303 bytes" and "JSON document" stand whole, not cut at the widths Qt gives for its own sample
// texts.
TEST_F(InterfaceLanguageFileDialogDesktopTest, TheDetailColumnsShowTheirTextsWhole)
{
    QFile json(folder.filePath(u"report.json"_s));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QByteArray(303, ' '));
    json.flush();
    ASSERT_TRUE(json.setFileTime(modified, QFileDevice::FileModificationTime));
    json.close();
    for (const InterfaceLanguage language :
        {InterfaceLanguage::english, InterfaceLanguage::arabic, InterfaceLanguage::german}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        choose(language);
        InterfaceLanguageFileDialog dialog(nullptr, captioned(u"(*.json)"_s), folder.path());
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto *tree = dialog.findChild<QTreeView *>(u"treeView"_s);
        ASSERT_NE(tree, nullptr);
        // What a column needs for its texts whole, as the view measures them.
        const QAbstractItemView *details = tree;
        const QHeaderView *header = tree->header();
        const QAbstractProxyModel *listed = dialog.proxyModel();
        const auto *files = qobject_cast<const QFileSystemModel *>(listed->sourceModel());
        const auto file = [&] { return listed->mapFromSource(files->index(json.fileName())); };
        const QString size = QLocale(L10n::localeIdentifier()).formattedDataSize(303);
        ASSERT_TRUE(processEventsUntil([&] {
            return file().siblingAtColumn(1).data().toString() == size
                && header->sectionSize(1) >= details->sizeHintForColumn(1);
        }));
        for (const int column : {1, 2, 3}) {
            EXPECT_GE(header->sectionSize(column), details->sizeHintForColumn(column))
                << file().siblingAtColumn(column).data().toString().toStdString();
            EXPECT_GE(header->sectionSize(column),
                header->sectionSizeHint(column));
        }
        // Every column within the view, none beyond its edge.
        EXPECT_LE(header->length(), tree->viewport()->width());
        if (language != InterfaceLanguage::german) {
            EXPECT_TRUE(matchesReferenceScreenshot(tree->grab().toImage(),
                u"Views/WindowScope/Screenshots"_s,
                screenshotName(u"file-dialog-details"_s, language)));
        }
    }
}

// Open and Cancel, each with its icon: in a right-to-left language each label stands whole
// beside its icon. Both are drawn enabled: the dialog enables Open whenever it has read its
// folder, which it does on a thread of its own.
TEST_F(InterfaceLanguageFileDialogDesktopTest, ItsButtonsShowTheirWholeLabels)
{
    for (const InterfaceLanguage language :
        {InterfaceLanguage::english, InterfaceLanguage::arabic}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        choose(language);
        InterfaceLanguageFileDialog dialog(nullptr, captioned(u"(*.txt)"_s), folder.path());
        dialog.show();
        processPendingEvents();
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton *button : buttons->buttons())
            button->setEnabled(true);
        EXPECT_TRUE(matchesReferenceScreenshot(buttons->grab().toImage(),
            u"Views/WindowScope/Screenshots"_s,
            language == InterfaceLanguage::english ? u"file-dialog-buttons"_s
                                                   : u"file-dialog-buttons-arabic"_s));
    }
}

} // namespace

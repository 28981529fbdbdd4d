/*
 * Asks for the path of an import or export and turns an empty reply into none. Both choosers first
 * look for an answer set ahead, use it up and return without building a dialog. Otherwise they
 * open one in the Documents folder, the export with the suggested name filled in. The waiting
 * answer and the last suggested name are shared by the whole process.
 */
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"

#include "Localization/L10n.h"
#include "Views/WindowScope/InterfaceLanguageFileDialog.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The outer optional tells whether an answer is waiting, the inner one is that answer: a path, or
// none for a cancelled dialog.
std::optional<std::optional<QString>> nextAnswer;
QString suggested;

// Name filters match case-sensitively on some desktops, so both cases are listed.
QString csvFilter()
{
    return L10n::string(u"vocabulary.import.source.csv") + u" (*.csv *.CSV)"_s;
}

QString textFilter()
{
    return L10n::string(u"vocabulary.import.source.txt") + u" (*.txt *.TXT)"_s;
}

std::optional<QString> answered(InterfaceLanguageFileDialog *dialog)
{
    // value(0) gives an empty string when the list has no entry, so a cancelled dialog needs no
    // check of its own.
    const QString path = InterfaceLanguageFileDialog::run(dialog).value(0);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> VocabularyFileDialog::chooseImportFile(QWidget *parent)
{
    if (nextAnswer)
        return std::exchange(nextAnswer, std::nullopt).value();
    auto *dialog = new InterfaceLanguageFileDialog(
        parent,
        [] {
            return InterfaceLanguageFileDialog::Texts {L10n::string(u"vocabulary.import.file"),
                L10n::string(u"vocabulary.import.file_types") + u" (*.csv *.CSV *.txt *.TXT)"_s};
        },
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setFileMode(QFileDialog::ExistingFile);
    return answered(dialog);
}

std::optional<QString> VocabularyFileDialog::chooseExportFile(
    QWidget *parent, const QString &suggestedName, PersonalVocabularyTransferFormat format)
{
    // Stored ahead of the early return, so the name is recorded even when no dialog is shown.
    suggested = suggestedName;
    if (nextAnswer)
        return std::exchange(nextAnswer, std::nullopt).value();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto *dialog = new InterfaceLanguageFileDialog(
        parent,
        [format] {
            return InterfaceLanguageFileDialog::Texts {L10n::string(u"vocabulary.export.action"),
                format == PersonalVocabularyTransferFormat::csv ? csvFilter() : textFilter()};
        },
        QDir(folder).filePath(suggestedName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return answered(dialog);
}

void VocabularyFileDialog::setNextAnswer(std::optional<QString> path)
{
    // Passing none still fills the outer optional, so the next dialog counts as cancelled rather
    // than being shown.
    nextAnswer = std::move(path);
}

const QString &VocabularyFileDialog::lastSuggestedName()
{
    return suggested;
}

} // namespace Quillo

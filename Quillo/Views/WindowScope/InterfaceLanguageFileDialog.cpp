#include "Views/WindowScope/InterfaceLanguageFileDialog.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/WindowScope/AppLocalizationSnapshot.h"

#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The columns of Qt's file model.
constexpr int sizeColumn = 1;
constexpr int typeColumn = 2;
constexpr int dateColumn = 3;

// The descriptions of a file type in every language the desktop's type database has, by their
// language tags ("de", "pt_BR"); the one without a tag is the English one, under an empty tag.
// Qt's QMimeType gives only the description in the system's language.
QHash<QString, QString> mimeTypeComments(const QString &typeName)
{
    QHash<QString, QString> comments;
    QFile file(QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, u"mime/"_s + typeName + u".xml"_s));
    if (!file.open(QIODevice::ReadOnly))
        return comments;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        if (xml.name() == u"mime-type")
            continue;
        if (xml.name() == u"comment") {
            const QString language = xml.attributes().value(u"xml:lang"_s).toString();
            comments.insert(language, xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    return comments;
}

// Qt's file model with its sizes, types and dates written in the interface language's locale.
class InterfaceLocaleFileModel final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files
            || (index.column() != sizeColumn && index.column() != typeColumn
                && index.column() != dateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale = AppLocalizationSnapshot::current().locale;
        if (index.column() == dateColumn)
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders show no size, and the type Qt's translation names, as in Qt's own model.
        if (files->isDir(source))
            return index.column() == sizeColumn ? QString()
                                                : QIdentityProxyModel::data(index, role);
        if (index.column() == sizeColumn)
            return locale.formattedDataSize(files->size(source));
        // Matched by the file's name alone, which reads nothing of the file; a type only its
        // contents tell is left as Qt's model found it.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(
            files->fileInfo(source), QMimeDatabase::MatchExtension);
        return type.isDefault() ? QIdentityProxyModel::data(index, role)
                                : typeComment(type, locale);
    }

private:
    // The type's description in `locale`'s language, or in English where the database has none;
    // the system's where the database has no file for the type.
    QString typeComment(const QMimeType &type, const QLocale &locale) const
    {
        auto known = comments.find(type.name());
        if (known == comments.end())
            known = comments.insert(type.name(), mimeTypeComments(type.name()));
        for (const QString &language :
            {locale.name(), QLocale::languageToCode(locale.language()), QString()}) {
            if (const auto comment = known->constFind(language); comment != known->cend())
                return *comment;
        }
        return type.comment();
    }

    // Each type's descriptions, read once.
    mutable QHash<QString, QHash<QString, QString>> comments;
};

} // namespace

InterfaceLanguageFileDialog::InterfaceLanguageFileDialog(
    QWidget *parent, LocalizedTexts localizedTexts, const QString &directory)
    : QFileDialog(parent, localizedTexts().caption, directory, localizedTexts().filter)
    , texts(std::move(localizedTexts))
{
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &InterfaceLanguageFileDialog::showTexts);
    // Qt's own dialog only: the desktop's takes no model of ours.
    auto *listed = new InterfaceLocaleFileModel(this);
    setProxyModel(listed);
    // Qt sizes the size, type and date columns for sample texts of its own; they are sized to
    // what the folder shows instead, in the interface language, each time a folder is read, and
    // the names take the width left.
    auto *details = findChild<QTreeView *>(u"treeView"_s);
    const auto *files = qobject_cast<const QFileSystemModel *>(listed->sourceModel());
    if (!details || !files)
        return;
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        for (const int column : {sizeColumn, typeColumn, dateColumn})
            details->resizeColumnToContents(column);
    });
}

void InterfaceLanguageFileDialog::showTexts()
{
    const Texts shown = texts();
    setWindowTitle(shown.caption);
    // The filter's description only: setting the filter again would clear the selection and give
    // a typed name the filter's extension.
    if (auto *types = findChild<QComboBox *>(u"fileTypeCombo"_s))
        types->setItemText(0, shown.filter);
}

QStringList InterfaceLanguageFileDialog::run(InterfaceLanguageFileDialog *dialog)
{
    const QPointer<InterfaceLanguageFileDialog> open = dialog;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!open)
        return {};
    const QStringList files = accepted ? open->selectedFiles() : QStringList();
    delete open.data();
    return files;
}

} // namespace Quillo

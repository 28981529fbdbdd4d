#include "Views/WindowScope/InterfaceLanguageFileDialog.h"

#include "Views/WindowScope/AppLocalizationSnapshot.h"

#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace Quillo {

namespace {

// The columns of Qt's file model.
constexpr int sizeColumn = 1;
constexpr int dateColumn = 3;

// Qt's file model with its sizes and dates written in the interface language's locale.
class InterfaceLocaleFileModel final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files
            || (index.column() != sizeColumn && index.column() != dateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale = AppLocalizationSnapshot::current().locale;
        if (index.column() == dateColumn)
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders show no size, as in Qt's own model.
        return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
    }
};

} // namespace

InterfaceLanguageFileDialog::InterfaceLanguageFileDialog(
    QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
    : QFileDialog(parent, caption, directory, filter)
{
    // Qt's own dialog only: the desktop's takes no model of ours.
    setProxyModel(new InterfaceLocaleFileModel(this));
}

QStringList InterfaceLanguageFileDialog::run()
{
    return exec() == QDialog::Accepted ? selectedFiles() : QStringList();
}

} // namespace Quillo

#include "Views/PageBlocks/ErrorNotice.h"

#include "Views/PageBlocks/LocalizedText.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace Quillo {

QMessageBox *ErrorNotice::show(const QString &key)
{
    auto *notice = new QMessageBox(QMessageBox::Warning, u"Quillo"_s, QString(), QMessageBox::Ok);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::ApplicationModal);
    showLocalized(notice, key, &QMessageBox::setText);
    notice->show();
    return notice;
}

} // namespace Quillo

/*
 * Forwards four of the reply's signals straight to happened, dropping their arguments, so the
 * arrival of headers counts as activity too.
 */
#include "Backend/TransferActivity.h"

#include <QNetworkReply>

namespace Quillo {

TransferActivity::TransferActivity(QNetworkReply &reply)
{
    connect(&reply, &QNetworkReply::uploadProgress, this, &TransferActivity::happened);
    connect(&reply, &QNetworkReply::metaDataChanged, this, &TransferActivity::happened);
    connect(&reply, &QNetworkReply::readyRead, this, &TransferActivity::happened);
    connect(&reply, &QNetworkReply::finished, this, &TransferActivity::happened);
}

} // namespace Quillo

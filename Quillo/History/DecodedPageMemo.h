#pragma once

#include "History/CloudHistoryWireTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

// The records pages of the last listing, decoded, each with a fingerprint of its body: a page
// whose body comes back byte for byte the same is not decoded again. Holds the pages of one
// session token; a listing under another token starts empty.
class DecodedPageMemo
{
public:
    // The page at `index` (from 0) decoded from `body`, from the memo when the same body was
    // decoded there in the last listing; nothing when the body does not decode.
    std::optional<CloudHistoryPage> decode(
        const QString &sessionToken, qsizetype index, const QByteArray &body);
    // Drops the pages after the `count` first ones: the listing ended there.
    void keepFirst(qsizetype count);

private:
    struct Entry
    {
        qsizetype size = 0;
        size_t firstHash = 0;
        size_t secondHash = 0;
        CloudHistoryPage page;
    };

    static Entry fingerprint(const QByteArray &body);

    QString token;
    QList<Entry> entries;
};

} // namespace Quillo

#pragma once

#include <QString>

#include <utility>

namespace Quillo {

// Why a local history operation (the record database, the upload outbox) failed, as the user's
// error text shows it.
struct HistoryStorageError
{
    // Not made from a bare text, so that a Result of a text and an error stays unambiguous.
    HistoryStorageError() = default;
    static HistoryStorageError described(QString text)
    {
        HistoryStorageError error;
        error.description = std::move(text);
        return error;
    }

    QString description;

    bool operator==(const HistoryStorageError &) const = default;
};

} // namespace Quillo

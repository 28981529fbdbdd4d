#pragma once

#include "History/HistoryStorageError.h"
#include "History/TranscriptionRecord.h"
#include "Support/Result.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

struct sqlite3;

namespace Quillo {

// The on-disk (or in-memory) store of history entries: one SQLite table "TranscriptionRecord"
// whose columns are the record's fifteen stored properties in order, `id` unique, schema
// version 1, in SQLite loaded when the first store opens. Changes gather in an open transaction
// until save() commits them or rollback() drops them; reads see them before. Every value travels as
// a bound parameter. Main thread only.
class TranscriptionRecordDatabase final
{
public:
    using Error = HistoryStorageError;

    // `path`: the database file, created when missing; none keeps everything in memory.
    static Result<std::unique_ptr<TranscriptionRecordDatabase>, Error> open(
        const std::optional<QString> &path);
    ~TranscriptionRecordDatabase();

    // Every record, newest first.
    Result<QList<TranscriptionRecord>, Error> fetchAll();
    Result<bool, Error> contains(const QUuid &id);
    std::optional<Error> insert(const TranscriptionRecord &record);
    std::optional<Error> remove(const QUuid &id);
    std::optional<Error> removeAll();
    std::optional<Error> save();
    void rollback();

private:
    explicit TranscriptionRecordDatabase(sqlite3 *connection);
    std::optional<Error> beginChanges();
    Error lastError() const;

    sqlite3 *connection;
    bool hasChanges = false;
};

} // namespace Quillo

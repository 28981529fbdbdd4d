/*
 * Keeps history records in one SQLite table, with writes gathered in a transaction that opens at
 * the first change. open() checks the schema version before it touches the table, then hands over
 * an object that owns the connection. insert(), remove() and removeAll() go through
 * beginChanges(), and their work lasts only once save() commits it. hasChanges says whether that
 * transaction is open, and the destructor drops whatever was not saved. The column order ties
 * createTable, insert() and rowRecord() together, so the three must change as one.
 */
#include "History/TranscriptionRecordDatabase.h"

#include "History/SqliteLibrary.h"

#include <QFile>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The highest user_version that open() accepts. The statement there that writes user_version
// repeats the number as text, so raise both together.
constexpr int schemaVersion = 1;

// Loaded before any database exists: open() fails without it.
const SqliteLibrary &sqlite()
{
    return *SqliteLibrary::loaded();
}

// IF NOT EXISTS leaves an existing table as it is, so a column added here does not reach files
// that already have the table.
constexpr const char *createTable = "CREATE TABLE IF NOT EXISTS TranscriptionRecord ("
                                    "id TEXT NOT NULL PRIMARY KEY, "
                                    "text TEXT NOT NULL, "
                                    "createdAt INTEGER NOT NULL, "
                                    "sourceApplication TEXT, "
                                    "processingMode TEXT, "
                                    "targetLanguage TEXT, "
                                    "processingOutcome TEXT, "
                                    "remoteID TEXT, "
                                    "cloudStatus TEXT, "
                                    "safeError TEXT, "
                                    "deviceName TEXT, "
                                    "audioFilename TEXT, "
                                    "audioDurationMS INTEGER NOT NULL DEFAULT 0, "
                                    "audioBytes INTEGER NOT NULL DEFAULT 0, "
                                    "isPendingUpload INTEGER NOT NULL DEFAULT 0)";

// One prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    // Length -1 makes SQLite read the text up to its terminating zero. Callers must check
    // isValid() before binding or stepping.
    Statement(sqlite3 *connection, const char *sql)
    {
        if (sqlite().prepare(connection, sql, -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite().finalize(statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return statement != nullptr; }
    sqlite3_stmt *get() const { return statement; }

    // Parameter indexes start at 1, whereas the column indexes of the readers below start at 0.
    void bind(int index, const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array dies when this method
        // returns, before the statement is stepped.
        sqlite().bindText(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const std::optional<QString> &text)
    {
        if (text)
            bind(index, *text);
        else
            sqlite().bindNull(statement, index);
    }
    void bind(int index, qint64 value) { sqlite().bindInt64(statement, index, value); }

    // Keeps NULL apart from an empty string, so an optional value comes back as it was bound.
    std::optional<QString> optionalText(int column) const
    {
        if (sqlite().columnType(statement, column) == SQLITE_NULL)
            return std::nullopt;
        return text(column);
    }
    QString text(int column) const
    {
        // The text is fetched before its byte count, since columnText may convert the value and
        // the count must be that of the UTF-8 form. SQLite's buffer is valid only until the next
        // step or finalize, and fromUtf8 copies it.
        const auto *bytes = reinterpret_cast<const char *>(sqlite().columnText(statement, column));
        return QString::fromUtf8(bytes, sqlite().columnBytes(statement, column));
    }
    qint64 integer(int column) const { return sqlite().columnInt64(statement, column); }

private:
    sqlite3_stmt *statement = nullptr;
};

// insert(), contains() and remove() must all use this one form, because SQLite compares the ids as
// plain text.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Expects a statement that has just stepped to a row of SELECT *. Columns declared NOT NULL are
// read directly, the others through optionalText().
TranscriptionRecord rowRecord(const Statement &row)
{
    TranscriptionRecord record;
    record.id = QUuid::fromString(row.text(0));
    record.text = row.text(1);
    // The column holds milliseconds since the epoch. The instant survives a round trip but the
    // original time zone does not: the entry comes back in UTC.
    record.createdAt = QDateTime::fromMSecsSinceEpoch(row.integer(2), Qt::UTC);
    record.sourceApplication = row.optionalText(3);
    record.processingMode = row.optionalText(4);
    record.targetLanguage = row.optionalText(5);
    record.processingOutcome = row.optionalText(6);
    record.remoteID = row.optionalText(7);
    record.cloudStatus = row.optionalText(8);
    record.safeError = row.optionalText(9);
    record.deviceName = row.optionalText(10);
    record.audioFilename = row.optionalText(11);
    record.audioDurationMS = row.integer(12);
    record.audioBytes = row.integer(13);
    record.isPendingUpload = row.integer(14) != 0;
    return record;
}

} // namespace

TranscriptionRecordDatabase::TranscriptionRecordDatabase(sqlite3 *connection)
    : connection(connection)
{ }

TranscriptionRecordDatabase::~TranscriptionRecordDatabase()
{
    // Comes before the close, while the connection can still run the ROLLBACK.
    rollback();
    sqlite().close(connection);
}

Result<std::unique_ptr<TranscriptionRecordDatabase>, TranscriptionRecordDatabase::Error>
TranscriptionRecordDatabase::open(const std::optional<QString> &path)
{
    if (!SqliteLibrary::loaded())
        return Error::described(u"SQLite is not available"_s);
    // A database in memory lasts only as long as its connection.
    const QByteArray file = path ? QFile::encodeName(*path) : QByteArray(":memory:");
    sqlite3 *connection = nullptr;
    // NOMUTEX turns off SQLite's lock on the connection, so calls must never overlap between
    // threads.
    const int opened = sqlite().open(file.constData(), &connection,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes ownership before the result is checked, because SQLite can return a handle even when
    // opening fails. Each early return below then closes it.
    std::unique_ptr<TranscriptionRecordDatabase> database(
        new TranscriptionRecordDatabase(connection));
    if (opened != SQLITE_OK)
        return database->lastError();

    // Declared after the database, so on an early return it is finalized first; sqlite3_close
    // refuses a connection that still has statements.
    Statement version(connection, "PRAGMA user_version");
    if (!version.isValid() || sqlite().step(version.get()) != SQLITE_ROW)
        return database->lastError();
    // A new file reports 0 and gets the table and version 1. A file at 1 passes through the same
    // statements unchanged, and one at 2 is refused.
    const qint64 found = version.integer(0);
    // A file of a later schema is not ours to change.
    if (found > schemaVersion)
        return Error::described(u"unsupported history store version %1"_s.arg(found));
    if (sqlite().exec(connection, createTable, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite().exec(connection, "PRAGMA user_version=1", nullptr, nullptr, nullptr)
            != SQLITE_OK)
        return database->lastError();
    return database;
}

TranscriptionRecordDatabase::Error TranscriptionRecordDatabase::lastError() const
{
    // Reads the connection's latest error, so it must be called before another SQLite call
    // replaces the message.
    return Error::described(QString::fromUtf8(sqlite().errorMessage(connection)));
}

std::optional<TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::beginChanges()
{
    // SQLite does not nest BEGIN, so later changes join the transaction that is already open.
    if (hasChanges)
        return std::nullopt;
    if (sqlite().exec(connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return lastError();
    hasChanges = true;
    return std::nullopt;
}

Result<QList<TranscriptionRecord>, TranscriptionRecordDatabase::Error>
TranscriptionRecordDatabase::fetchAll()
{
    Statement query(connection, "SELECT * FROM TranscriptionRecord ORDER BY createdAt DESC");
    if (!query.isValid())
        return lastError();
    QList<TranscriptionRecord> records;
    int step = SQLITE_ROW;
    while ((step = sqlite().step(query.get())) == SQLITE_ROW)
        records.append(rowRecord(query));
    // The loop also ends on an error. The rows read so far are then dropped, so a partial list is
    // never returned as the whole history.
    if (step != SQLITE_DONE)
        return lastError();
    return records;
}

Result<bool, TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::contains(
    const QUuid &id)
{
    Statement query(connection, "SELECT 1 FROM TranscriptionRecord WHERE id = ?1 LIMIT 1");
    if (!query.isValid())
        return lastError();
    query.bind(1, idText(id));
    const int step = sqlite().step(query.get());
    // Both a row and the end of the results are valid answers; anything else is an error and not a
    // "no".
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return lastError();
    return step == SQLITE_ROW;
}

std::optional<TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::insert(
    const TranscriptionRecord &record)
{
    if (auto error = beginChanges())
        return error;
    // Names no columns, so the values must follow the table's order exactly. An id that is already
    // stored fails at the step below, and earlier changes stay pending.
    Statement statement(connection,
        "INSERT INTO TranscriptionRecord VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    if (!statement.isValid())
        return lastError();
    statement.bind(1, idText(record.id));
    statement.bind(2, record.text);
    statement.bind(3, record.createdAt.toMSecsSinceEpoch());
    statement.bind(4, record.sourceApplication);
    statement.bind(5, record.processingMode);
    statement.bind(6, record.targetLanguage);
    statement.bind(7, record.processingOutcome);
    statement.bind(8, record.remoteID);
    statement.bind(9, record.cloudStatus);
    statement.bind(10, record.safeError);
    statement.bind(11, record.deviceName);
    statement.bind(12, record.audioFilename);
    statement.bind(13, record.audioDurationMS);
    statement.bind(14, record.audioBytes);
    // Stored as 0 or 1; rowRecord() reads any value other than 0 as true.
    statement.bind(15, qint64(record.isPendingUpload ? 1 : 0));
    if (sqlite().step(statement.get()) != SQLITE_DONE)
        return lastError();
    return std::nullopt;
}

std::optional<TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::remove(
    const QUuid &id)
{
    if (auto error = beginChanges())
        return error;
    Statement statement(connection, "DELETE FROM TranscriptionRecord WHERE id = ?1");
    if (!statement.isValid())
        return lastError();
    statement.bind(1, idText(id));
    // Deleting an id that is not stored also ends in SQLITE_DONE, so it counts as success.
    if (sqlite().step(statement.get()) != SQLITE_DONE)
        return lastError();
    return std::nullopt;
}

std::optional<TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::removeAll()
{
    if (auto error = beginChanges())
        return error;
    if (sqlite().exec(connection, "DELETE FROM TranscriptionRecord", nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return lastError();
    return std::nullopt;
}

std::optional<TranscriptionRecordDatabase::Error> TranscriptionRecordDatabase::save()
{
    if (!hasChanges)
        return std::nullopt;
    // When the commit fails, hasChanges stays true, so the caller can call save() again or give up
    // with rollback().
    if (sqlite().exec(connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return lastError();
    hasChanges = false;
    return std::nullopt;
}

void TranscriptionRecordDatabase::rollback()
{
    if (!hasChanges)
        return;
    // The result is ignored and the flag is cleared either way, so the next change starts with a
    // new BEGIN.
    sqlite().exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    hasChanges = false;
}

} // namespace Quillo

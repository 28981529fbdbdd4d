/*
 * Binds the SQLite functions to a table of pointers at run time. loaded() runs load() once, which
 * opens the module and looks up each symbol through resolve(), and callers then share the one
 * table. It is all or nothing: a single missing symbol gives null instead of a half-filled table.
 */
#include "History/SqliteLibrary.h"

#include "Support/LoadableModule.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

template<typename Function>
bool resolve(LoadableModule &library, Function &function, const char *name)
{
    // The cast takes its signature from the member passed in, so the compiler cannot notice a name
    // that belongs to another function.
    function = reinterpret_cast<Function>(library.symbol(name));
    return function != nullptr;
}

std::optional<SqliteLibrary> load()
{
    static LoadableModule library(
        {QStringLiteral(QUILLO_SQLITE_LIBRARY)}, "sqlite3_open_v2", u"sqlite_missing"_s);
    SqliteLibrary sqlite {};
    const bool complete = resolve(library, sqlite.open, "sqlite3_open_v2")
        && resolve(library, sqlite.close, "sqlite3_close")
        && resolve(library, sqlite.errorMessage, "sqlite3_errmsg")
        && resolve(library, sqlite.exec, "sqlite3_exec")
        && resolve(library, sqlite.prepare, "sqlite3_prepare_v2")
        && resolve(library, sqlite.finalize, "sqlite3_finalize")
        && resolve(library, sqlite.step, "sqlite3_step")
        && resolve(library, sqlite.bindText, "sqlite3_bind_text")
        && resolve(library, sqlite.bindNull, "sqlite3_bind_null")
        && resolve(library, sqlite.bindInt64, "sqlite3_bind_int64")
        && resolve(library, sqlite.columnType, "sqlite3_column_type")
        && resolve(library, sqlite.columnText, "sqlite3_column_text")
        && resolve(library, sqlite.columnBytes, "sqlite3_column_bytes")
        && resolve(library, sqlite.columnInt64, "sqlite3_column_int64");
    if (!complete)
        return std::nullopt;
    return sqlite;
}

} // namespace

const SqliteLibrary *SqliteLibrary::loaded()
{
    // A failed load is remembered too, so later calls return null without another try.
    static const std::optional<SqliteLibrary> library = load();
    return library ? &*library : nullptr;
}

} // namespace Quillo

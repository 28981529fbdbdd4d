#pragma once

#include <sqlite3.h>

namespace Quillo {

// The functions of SQLite that the local history's store calls, from the library loaded the first
// time a local store is opened: a program whose history is kept with the account never maps it.
struct SqliteLibrary
{
    decltype(&::sqlite3_open_v2) open;
    decltype(&::sqlite3_close) close;
    decltype(&::sqlite3_errmsg) errorMessage;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_prepare_v2) prepare;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_bind_text) bindText;
    decltype(&::sqlite3_bind_null) bindNull;
    decltype(&::sqlite3_bind_int64) bindInt64;
    decltype(&::sqlite3_column_type) columnType;
    decltype(&::sqlite3_column_text) columnText;
    decltype(&::sqlite3_column_bytes) columnBytes;
    decltype(&::sqlite3_column_int64) columnInt64;

    // Main thread. Loads the library on first use; none when it or one of its functions is
    // missing (logged once).
    static const SqliteLibrary *loaded();
};

} // namespace Quillo

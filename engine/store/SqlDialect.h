// The system's Access-dialect statements turned into SQLite's or PostgreSQL's, in one place, and
// the safe quoting of names and values that come from users or files.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The engine a statement is rewritten for.
enum class SqlEngine { Sqlite, Postgres };

class SqlDialect final {
public:
    // "Delete * From" -> "DELETE FROM"; a trailing comma inside "in (…,)" dropped; in Create
    // Table, counter / Memo / Char(n) -> INTEGER PRIMARY KEY AUTOINCREMENT / TEXT / TEXT.
    // Nothing inside quotes or brackets is touched; every other form is SQLite's as well.
    static std::string Rewrite(std::string_view accessSql);

    // The same statement for PostgreSQL, which also takes the SQLite forms the system writes:
    // '?' -> $1, $2, … ('?N' -> $N); True/False -> 1/0 (the columns are integers); LIKE -> ILIKE
    // with a name on its left read as text (SQLite's folds case and matches numbers); ifnull ->
    // coalesce; total( -> sum( inside coalesce(…, 0); rowid -> ctid; "Where 0"/"Where 1" ->
    // false/true; a bare column as a condition ("where not bDeleted") -> "(bDeleted <> 0)";
    // "Insert Or Ignore" -> ON CONFLICT DO NOTHING; quoted names ("x", [x], `x`) in ASCII lower
    // case, as PostgreSQL folds the unquoted ones (SQLite compares names without case); column
    // types counter / INTEGER PRIMARY KEY AUTOINCREMENT -> an identity BIGINT PRIMARY KEY,
    // INTEGER -> BIGINT, REAL -> DOUBLE PRECISION, Memo / Char(n) -> TEXT. A PRAGMA becomes ""
    // (the embedded engine's tuning; nothing to run). With a table prefix ("task_12_"), every
    // table and index name after FROM, INTO, UPDATE, JOIN, TABLE, INDEX and an index's ON gets
    // it: a task's tables live beside the main ones.
    static std::string RewriteForPostgres(std::string_view accessSql,
                                          std::string_view tablePrefix = {});

    // The table (lower case, with the prefix) of an "Insert Into t (…, id, …) …" that gives the
    // id column itself, else "": after it the server's id numbering must move past that id, as
    // SQLite's does by itself.
    static std::string ExplicitIdTable(std::string_view accessSql,
                                       std::string_view tablePrefix = {});

    // A name as an identifier that no character can break out of ("a]b", quotes, ";").
    static std::string QuoteIdentifier(std::string_view name);
    // A text as an SQL literal, single quotes doubled.
    static std::string QuoteLiteral(std::string_view text);
    // A decimal id checked before it is concatenated into a statement; throws DbError otherwise.
    static std::string IdText(std::string_view id);
};

} // namespace tarvik

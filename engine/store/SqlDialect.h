// The system's Access-dialect statements turned into SQLite's, in one place, and the safe
// quoting of names and values that come from users or files.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class SqlDialect final {
public:
    // "Delete * From" -> "DELETE FROM"; a trailing comma inside "in (…,)" dropped; in Create
    // Table, counter / Memo / Char(n) -> INTEGER PRIMARY KEY AUTOINCREMENT / TEXT / TEXT.
    // Nothing inside quotes or brackets is touched; every other form is SQLite's as well.
    static std::string Rewrite(std::string_view accessSql);

    // A name as an identifier that no character can break out of ("a]b", quotes, ";").
    static std::string QuoteIdentifier(std::string_view name);
    // A text as an SQL literal, single quotes doubled.
    static std::string QuoteLiteral(std::string_view text);
    // A decimal id checked before it is concatenated into a statement; throws DbError otherwise.
    static std::string IdText(std::string_view id);
};

} // namespace tarvik

// The task list's figures on a server: the catalog tells which tasks have tables, and one
// statement of subqueries counts them all, so a poll of the list costs two round trips.
#include "ServerFigures.h"

#include "DbConnection.h"
#include "PgConnection.h"
#include "ResultDatabase.h"
#include "SqlDialect.h"

#include <set>

namespace tarvik {

std::map<std::string, ServerFigures::Figures>
ServerFigures::Read(DbConnection& main, const std::vector<std::string>& taskIds) {
    std::map<std::string, Figures> figures;
    std::vector<DbValue> names;
    std::string marks;
    for (const std::string& id : taskIds) {
        figures[id] = {0, 0, 0, ResultDatabase::NoProgress};
        const std::string prefix = PgConnection::TablePrefix(id); // checks the id
        names.emplace_back(prefix + "data");
        names.emplace_back(prefix + "urls");
        names.emplace_back(prefix + "failed");
        marks += marks.empty() ? "?, ?, ?" : ", ?, ?, ?";
    }
    if (names.empty()) {
        return figures;
    }
    std::set<std::string> present;
    main.ReadRows("SELECT relname FROM pg_catalog.pg_class WHERE relkind IN ('r', 'p') AND "
                  "relnamespace = current_schema()::regnamespace AND relname IN (" +
                      marks + ")",
                  names, [&present](const std::vector<DbValue>& row) {
                      present.insert(row[0].AsText());
                      return true;
                  });
    std::string sums;
    for (const auto& [id, unused] : figures) {
        const std::string prefix = PgConnection::TablePrefix(id);
        if (!present.contains(prefix + "data") || !present.contains(prefix + "urls")) {
            continue; // never run here or elsewhere, or deleted meanwhile
        }
        // The task is finished, and may read "100.00", when every page was visited to its end,
        // none is left in the ledger and a record was stored.
        const std::string failed = present.contains(prefix + "failed")
                                       ? "(SELECT count(*) FROM " + prefix + "failed)"
                                       : std::string("0");
        sums += std::string(sums.empty() ? "" : " UNION ALL ") + "SELECT " +
                SqlDialect::QuoteLiteral(id) + ", (SELECT count(*) FROM " + prefix +
                "data), (SELECT total(CASE WHEN aCount > 0 THEN aCount ELSE 0 END) FROM " + prefix +
                "urls), (SELECT total(vCount) FROM " + prefix + "urls), (SELECT count(*) FROM " +
                prefix + "urls WHERE aCount <> vCount) + " + failed;
    }
    if (sums.empty()) {
        return figures;
    }
    main.ReadRows(sums, {}, [&figures](const std::vector<DbValue>& row) {
        const bool complete = row[1].AsInt() > 0 && row[4].AsInt() == 0;
        figures[row[0].AsText()] = {
            row[1].AsInt(), row[2].AsInt(), row[3].AsInt(),
            ResultDatabase::ProgressText(row[2].AsReal(), row[3].AsReal(), complete)};
        return true;
    });
    return figures;
}

} // namespace tarvik

// The statements of an update run: the duplicate check, the linked pages and the update mark.
#include "KnownRecords.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RowInsertion.h"
#include "Rule.h"
#include "SqlDialect.h"

#include <unordered_set>

namespace tarvik {

// Rules of type Page make no output field, so they are not counted. With rules Page, A, Key the
// key is field 1. The result is -1 when no rule is a Key.
int KnownRecords::KeyField(const RuleList& rules) {
    int field = 0;
    for (int i = 0; i < rules.Count(); ++i) {
        const RlTNode& node = rules.Rule(i).Node();
        if (node.rType == RuleType::Key) {
            return field;
        }
        if (node.rType != RuleType::Page) {
            ++field;
        }
    }
    return -1;
}

void KnownRecords::EnsureTables(DbConnection& connection) {
    connection.Execute(LinkedCreation);
    connection.Execute(UpdatingCreation);
}

void KnownRecords::RememberLinks(DbConnection& connection, const std::vector<std::string>& urls) {
    // Built once and shared by every call. OR IGNORE skips a URL that breaks a constraint of
    // linked instead of failing the whole batch.
    static const RowInsertion insertion("INSERT OR IGNORE INTO linked (url) VALUES ", 1);
    insertion.Insert(connection, urls.size(),
                     [&urls](std::size_t index, std::vector<DbValue>& values) {
                         values.push_back(DbValue::FromGbk(urls[index]));
                     });
}

bool KnownRecords::UpdatePending(DbConnection& connection) {
    try {
        // A row in updating means BeginUpdate ran and EndUpdate has not run since.
        return !connection.OpenQuery("select 1 from updating limit 1")->Eof();
    } catch (const DbError&) {
        return false; // a file from before updates: none was begun
    }
}

void KnownRecords::EndUpdate(DbConnection& connection) {
    EnsureTables(connection);
    connection.Execute("Delete From updating");
}

void KnownRecords::BeginUpdate(DbConnection& connection, int keyField,
                               const std::string& startedAt) {
    DbTransaction transaction(connection);
    EnsureTables(connection);
    // The old mark is cleared first, so updating holds one row: the start of this run.
    connection.Execute("Delete From updating");
    connection.Execute("Insert Into updating (started) Values (?)", {DbValue(startedAt)});
    connection.Execute("Delete From urls");
    // Prepare runs inside the transaction, so a failure there rolls back the new mark as well.
    Prepare(connection, keyField);
    transaction.Commit();
}

void KnownRecords::Prepare(DbConnection& connection, int keyField) {
    const std::vector<std::string> columns = connection.ColumnNames("data");
    // ID, the values, the time of collection: the values are what a record is.
    if (columns.size() < 3) {
        throw DbError("the result database has no record columns");
    }
    // The first column is ID and the last is the collection time, so the values are the columns
    // between them. Five columns give 3 values, numbered 0..2 and found at columns[1..3].
    const std::size_t values = columns.size() - 2;
    m_compared.clear();
    // A key index outside the value columns falls back to comparing every value.
    if (keyField >= 0 && static_cast<std::size_t>(keyField) < values) {
        m_compared.push_back(static_cast<std::size_t>(keyField));
    } else {
        for (std::size_t i = 0; i < values; ++i) {
            m_compared.push_back(i);
        }
    }
    // One index on the key column, or on the first value when there is no key: the check
    // then reads a handful of rows whatever the size of `data`.
    const std::string indexed = columns[m_compared.front() + 1];
    // The index name is the column name with "known_" in front. IF NOT EXISTS lets every Prepare
    // repeat this statement.
    connection.Execute("CREATE INDEX IF NOT EXISTS " +
                       SqlDialect::QuoteIdentifier("known_" + indexed) + " ON data (" +
                       SqlDialect::QuoteIdentifier(indexed) + ")");
    // Contains and KnownAmong need this statement built first; they bind values in m_compared
    // order. With key field 1 of ID,a,b,c,time it reads: where column b IS ? limit 1.
    m_check = "select 1 from data where ";
    for (std::size_t i = 0; i < m_compared.size(); ++i) {
        // IS: an empty value stored as NULL still equals another one.
        m_check += (i > 0 ? " and " : "") +
                   SqlDialect::QuoteIdentifier(columns[m_compared[i] + 1]) + " IS ?";
    }
    m_check += " limit 1";
}

bool KnownRecords::Contains(DbConnection& connection,
                            const std::vector<std::string>& fields) const {
    // Needs Prepare to have run first on this object, since m_check and m_compared come from it.
    return connection.HasRow(m_check, Compared(fields));
}

std::vector<bool>
KnownRecords::KnownAmong(DbConnection& connection,
                         std::span<const std::vector<std::string>* const> records) const {
    std::vector<bool> known;
    known.reserve(records.size());
    std::unordered_set<std::string> earlier;
    for (const std::vector<std::string>* fields : records) {
        const std::vector<DbValue> values = Compared(*fields);
        std::string identity;
        for (const DbValue& value : values) {
            const std::string_view text = value.TextView();
            // Each value gets its length in front, so ("ab","c") and ("a","bc") give different
            // identities: "2:ab1:c" and "1:a2:bc".
            identity += std::to_string(text.size()) + ':';
            identity += text;
        }
        // A record equal to an earlier one in the same batch counts as known without a query.
        // Duplicates inside a batch are caught even before any of them is stored.
        const bool repeated = !earlier.insert(std::move(identity)).second;
        known.push_back(repeated || connection.HasRow(m_check, values));
    }
    return known;
}

std::vector<DbValue> KnownRecords::Compared(const std::vector<std::string>& fields) const {
    std::vector<DbValue> values;
    values.reserve(m_compared.size());
    for (const std::size_t field : m_compared) {
        // at() throws std::out_of_range when a record has fewer fields than a compared index.
        values.push_back(DbValue::FromGbk(fields.at(field)));
    }
    return values;
}

bool KnownRecords::LinkVisited(DbConnection& connection, const std::string& url) const {
    // The url is converted from GBK the same way RememberLinks stores it, so the two texts match.
    return connection.HasRow("select 1 from linked where url = ?", {DbValue::FromGbk(url)});
}

} // namespace tarvik

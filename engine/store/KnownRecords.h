// What an update run asks of a result database: whether a record or a linked page is known
// already, the index that keeps the question fast, and the mark of an update under way.
#pragma once

#include "DbValue.h"

#include <span>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;
class RuleList;

// Table `linked` (url) holds every page reached through a page rule for a record that was
// stored or counted; table `updating` holds one row while an update is under way, so that an
// update cut short (paused, killed) goes on as an update. Texts are in the engine's code page.
class KnownRecords final {
public:
    static constexpr const char* LinkedCreation =
        "CREATE TABLE IF NOT EXISTS linked (url TEXT PRIMARY KEY) WITHOUT ROWID";
    static constexpr const char* UpdatingCreation =
        "CREATE TABLE IF NOT EXISTS updating (started TEXT)";

    // The place of the key rule (rType 3) among the fields of a record (the rules that are not
    // page rules, in list order), or -1 when the task has none.
    static int KeyField(const RuleList& rules);
    // Makes the tables result databases made before them lack.
    static void EnsureTables(DbConnection& connection);
    // Adds the linked pages of records that were stored or counted, in few statements.
    static void RememberLinks(DbConnection& connection, const std::vector<std::string>& urls);
    // An update began and has not ended.
    static bool UpdatePending(DbConnection& connection);
    // The update is over: the next start resumes as an ordinary run.
    static void EndUpdate(DbConnection& connection);

    // keyField: the place of the key rule among the record's fields (-1: none; a record is then
    // known when a stored one has all the same values).
    // In one transaction: marks the update (startedAt, UTF-8), empties the page list `urls` so
    // that it is seeded again, and makes the index the check uses when missing.
    void BeginUpdate(DbConnection& connection, int keyField, const std::string& startedAt);
    // For an update that goes on (after a pause or a crash): the index and the check.
    void Prepare(DbConnection& connection, int keyField);
    // fields: the record's values followed by its time of collection, as ResultDatabase stores
    // them. Prepare or BeginUpdate first.
    bool Contains(DbConnection& connection, const std::vector<std::string>& fields) const;
    // For each record of a batch about to be stored (each one's fields, as for Contains):
    // whether it is known, that is stored already or the same as an earlier record of the
    // batch (which is stored when it is new). So a batch is checked whole before any of its
    // rows is written, and its new rows go in together.
    std::vector<bool> KnownAmong(DbConnection& connection,
                                 std::span<const std::vector<std::string>* const> records) const;
    bool LinkVisited(DbConnection& connection, const std::string& url) const;

private:
    // The values of a record the check binds, converted to UTF-8.
    std::vector<DbValue> Compared(const std::vector<std::string>& fields) const;

    std::string m_check;                 // "select 1 from data where … limit 1"
    std::vector<std::size_t> m_compared; // the fields the check binds, in order
};

} // namespace tarvik

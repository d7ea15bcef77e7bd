// The statements of nested transactions on one connection: the outermost is a transaction of
// the engine's own, the inner ones are savepoints.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

class TransactionNesting final {
public:
    // begin: the statement that opens the outermost transaction ("BEGIN", "BEGIN IMMEDIATE").
    explicit TransactionNesting(std::string begin);

    // The statement that opens one more level.
    std::string Begin();
    // The statement that ends the innermost level; throws DbError when none is open.
    std::string Commit();
    // The statements that undo the innermost level; none when no level is open.
    std::vector<std::string> Rollback();
    // The connection was closed or lost, which ended every level.
    void Reset();
    // Whether the innermost level open is a savepoint.
    bool Nested() const { return m_depth > 1; }

private:
    std::string m_begin;
    int m_depth = 0;
};

} // namespace tarvik

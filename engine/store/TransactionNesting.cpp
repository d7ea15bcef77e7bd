// Nested transactions as savepoints, written once for every engine.
#include "TransactionNesting.h"

#include "DbError.h"

#include <utility>

namespace tarvik {

namespace {
// Commit and Rollback lower the depth first, so they name the savepoint Begin made at that depth:
// Begin, Begin, Commit gives the outer statement, "SAVEPOINT sp1", "RELEASE sp1".
std::string Savepoint(int depth) {
    return "sp" + std::to_string(depth);
}
} // namespace

TransactionNesting::TransactionNesting(std::string begin) : m_begin(std::move(begin)) {}

std::string TransactionNesting::Begin() {
    const int depth = m_depth++;
    return depth == 0 ? m_begin : "SAVEPOINT " + Savepoint(depth);
}

std::string TransactionNesting::Commit() {
    if (m_depth == 0) {
        throw DbError("commit without a transaction");
    }
    --m_depth;
    return m_depth == 0 ? std::string("COMMIT") : "RELEASE " + Savepoint(m_depth);
}

std::vector<std::string> TransactionNesting::Rollback() {
    if (m_depth == 0) {
        return {};
    }
    --m_depth;
    if (m_depth == 0) {
        return {"ROLLBACK"};
    }
    // ROLLBACK TO leaves the savepoint open, so RELEASE follows to close the level.
    return {"ROLLBACK TO " + Savepoint(m_depth), "RELEASE " + Savepoint(m_depth)};
}

void TransactionNesting::Reset() {
    // Returns no statement to run.
    m_depth = 0;
}

} // namespace tarvik

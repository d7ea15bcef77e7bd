// Rolls a transaction back unless it was committed.
#include "DbTransaction.h"

#include "DbConnection.h"

namespace tarvik {

DbTransaction::DbTransaction(DbConnection& connection) : m_connection(connection) {
    m_connection.BeginTransaction();
}

DbTransaction::~DbTransaction() {
    if (m_open) {
        try {
            m_connection.Rollback();
        } catch (...) { // a destructor must not throw; the engine rolls back on close anyway
        }
    }
}

void DbTransaction::Commit() {
    m_connection.Commit();
    m_open = false;
}

} // namespace tarvik

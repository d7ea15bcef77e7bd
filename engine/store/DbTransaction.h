// A transaction that rolls back unless committed, so that a failure half-way leaves the
// database as it was.
#pragma once

namespace tarvik {

class DbConnection;

class DbTransaction final {
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void Commit();

private:
    DbConnection& m_connection;
    bool m_open = true;
};

} // namespace tarvik

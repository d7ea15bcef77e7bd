// A query whose rows were read when it opened (SQLite and PostgreSQL alike); rows of a one-table
// query are appended through the connection's insertion and edited through the table's id column.
#pragma once

#include "DbQuery.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

class BufferedQuery final : public DbQuery {
public:
    // Filled by the connection that opens it; the connection must outlive the query.
    BufferedQuery(DbConnection& connection, std::vector<std::string> columns, std::string table,
                  std::vector<std::vector<DbValue>> rows);

    bool Eof() const override { return m_current >= m_rows.size(); }
    void Next() override;
    void First() override { m_current = 0; }
    int RecordCount() const override { return static_cast<int>(m_rows.size()); }

    int FieldCount() const override { return static_cast<int>(m_columns.size()); }
    std::string FieldName(int index) const override;
    int FieldIndex(std::string_view name) const override;
    const DbValue& Field(int index) const override;

    void Append() override;
    void Edit() override;
    void SetField(int index, DbValue value) override;
    void Post() override;
    void Cancel() override;

private:
    enum class Mode { Browse, Appending, Editing };

    void RequireTable() const;
    void CheckIndex(int index) const;

    DbConnection& m_connection;
    std::vector<std::string> m_columns;
    std::string m_table; // the one table every column comes from; empty otherwise
    std::vector<std::vector<DbValue>> m_rows;
    std::size_t m_current = 0;
    Mode m_mode = Mode::Browse;
    std::vector<std::optional<DbValue>> m_buffer; // values set since Append or Edit
};

} // namespace tarvik

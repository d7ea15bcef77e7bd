// A query opened on a connection: rows walked and read by column name (any letter case) or
// position, and rows appended or edited and posted back to the query's table.
#pragma once

#include "DbValue.h"

#include <string>
#include <string_view>

namespace tarvik {

// The rows of a query are read when it is opened; what other connections commit later is seen
// the next time a query is opened. Appending and editing work on queries over one table
// ("Select * From t where …"); a row is edited through the table's `id` column.
class DbQuery {
public:
    virtual ~DbQuery() = default;

    // Walking.
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    virtual void First() = 0;
    virtual int RecordCount() const = 0;

    // Columns, in the order of the statement.
    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int index) const = 0;
    // The position of a column, names compared without regard to letter case; -1 when missing.
    virtual int FieldIndex(std::string_view name) const = 0;

    // The current row's value (or, between Append/Edit and Post, the value being written).
    // Throws DbError at Eof or for an unknown column.
    virtual const DbValue& Field(int index) const = 0;
    const DbValue& Field(std::string_view name) const;
    std::string Text(std::string_view name) const { return Field(name).AsText(); }
    std::string Gbk(std::string_view name) const { return Field(name).AsGbk(); }
    std::int64_t Int(std::string_view name) const { return Field(name).AsInt(); }
    bool Bool(std::string_view name) const { return Field(name).AsBool(); }

    // Writing. Append starts a new row with every column unset (unset columns take the table's
    // defaults); Edit starts changing the current row. Post stores the row and makes it the
    // current row (an appended row learns its id); Cancel drops the changes.
    virtual void Append() = 0;
    virtual void Edit() = 0;
    virtual void SetField(int index, DbValue value) = 0;
    void SetField(std::string_view name, DbValue value);
    virtual void Post() = 0;
    virtual void Cancel() = 0;
};

} // namespace tarvik

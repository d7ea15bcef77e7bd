// The by-name accessors every query shares.
#include "DbQuery.h"

#include "DbError.h"

namespace tarvik {
namespace {

// Turns a missing column into a DbError that names it, so the by-name overloads fail loudly
// instead of passing -1 on to the positional ones.
int RequireField(const DbQuery& query, std::string_view name) {
    const int index = query.FieldIndex(name);
    if (index < 0) {
        throw DbError("no column \"" + std::string(name) + "\"");
    }
    return index;
}

} // namespace

const DbValue& DbQuery::Field(std::string_view name) const {
    return Field(RequireField(*this, name));
}

void DbQuery::SetField(std::string_view name, DbValue value) {
    SetField(RequireField(*this, name), std::move(value));
}

} // namespace tarvik

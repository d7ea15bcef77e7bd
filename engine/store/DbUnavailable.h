// The database error of a server that cannot be used at all: a URL that names none, a refused
// connection, a missing database or a refused login. Front ends tell it from a failed statement.
#pragma once

#include "DbError.h"

namespace tarvik {

class DbUnavailable : public DbError {
public:
    using DbError::DbError;
};

} // namespace tarvik

// The database error of a file that is damaged (told before anything wrote to it): its text is
// the whole message for the user, path and reason included.
#pragma once

#include "DbError.h"

namespace tarvik {

class DbDamaged : public DbError {
public:
    using DbError::DbError;
};

} // namespace tarvik

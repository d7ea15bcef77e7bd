// The one exception type of the database layer: a statement, a file or a value that failed.
#pragma once

#include <stdexcept>

namespace tarvik {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvik

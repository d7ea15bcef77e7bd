// One output format of the record exports: a header of column names, then the rows in turn.
#pragma once

#include "DbValue.h"

#include <string>
#include <vector>

namespace tarvik {

class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    virtual void Header(const std::vector<std::string>& columns) = 0;
    virtual void Row(const std::vector<DbValue>& row) = 0;
    // Completes the output; a writer that is destroyed without it leaves it unfinished.
    virtual void Finish() = 0;
};

} // namespace tarvik

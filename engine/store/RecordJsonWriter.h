// Records as JSON lines: one object per record, keys the column names in order, whole numbers
// as numbers and everything else as strings.
#pragma once

#include "RecordWriter.h"

#include <ostream>

namespace tarvik {

class RecordJsonWriter final : public RecordWriter {
public:
    explicit RecordJsonWriter(std::ostream& out) : m_out(out) {}

    void Header(const std::vector<std::string>& columns) override;
    void Row(const std::vector<DbValue>& row) override;
    void Finish() override { m_out.flush(); }

private:
    std::ostream& m_out;
    std::vector<std::string> m_keys; // each column name as a JSON string and a colon
};

} // namespace tarvik

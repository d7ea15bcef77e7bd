// One JSON object per line; the keys are quoted once, at the header.
#include "RecordJsonWriter.h"

#include "JsonText.h"

namespace tarvik {

void RecordJsonWriter::Header(const std::vector<std::string>& columns) {
    m_keys.clear();
    for (const std::string& column : columns) {
        m_keys.push_back(JsonString(column) + ":");
    }
}

void RecordJsonWriter::Row(const std::vector<DbValue>& row) {
    m_out.put('{');
    for (std::size_t i = 0; i < row.size() && i < m_keys.size(); ++i) {
        if (i > 0) {
            m_out.put(',');
        }
        m_out << m_keys[i]
              << (row[i].GetKind() == DbValue::Kind::Integer ? row[i].AsText()
                                                             : JsonString(row[i].AsText()));
    }
    m_out << "}\n";
}

} // namespace tarvik

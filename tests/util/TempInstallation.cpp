// Fresh copies of the built database files in a directory of their own per test.
#include "TempInstallation.h"

#include "ConnectionText.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tarvik::test {

// mkdtemp overwrites the six X's of the pattern in place and creates that directory, so the
// pattern string itself becomes the directory's name; each instance gets a directory no other test
// shares.
TempInstallation::TempInstallation(bool withMainDb) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    m_dir = pattern;
    std::filesystem::create_directory(m_dir / "data");
    // Each file is copied from TARVIK_TEST_DATA_DIR into data/; copy_file with default options
    // throws when the source is missing or the target already exists.
    for (const char* name : {"main.mdb", "empty_db.mdb", "task_mb.tsk_"}) {
        if (!withMainDb && std::string_view(name) == "main.mdb") {
            continue;
        }
        std::filesystem::copy_file(std::filesystem::path(TARVIK_TEST_DATA_DIR) / name,
                                   m_dir / "data" / name);
    }
}

TempInstallation::~TempInstallation() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_dir, ignored);
}

std::unique_ptr<DbConnection> TempInstallation::Connect(const std::string& path) const {
    return DbConnection::Create(ConnectionText::Make(path, AppPath()));
}

std::string Column(DbConnection& connection, const std::string& sql) {
    std::string joined;
    const auto query = connection.OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
        // Only the first row adds no comma, so rows "a" and "b" give "a,b", and a query with no
        // rows gives an empty string.
        joined += (joined.empty() ? "" : ",") + query->Field(0).AsText();
    }
    return joined;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // The stream is binary, so the bytes come back unchanged, with no line-ending translation.
    text << in.rdbuf();
    return text.str();
}

} // namespace tarvik::test

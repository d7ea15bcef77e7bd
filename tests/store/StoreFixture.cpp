// Fresh copies of the built database files in a directory of their own per test.
#include "StoreFixture.h"

#include "ConnectionText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvik::test {

StoreFixture::StoreFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-store-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern names the new directory
    // afterwards; failure throws.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    // The trailing separator lets DataFile append data/ and a name directly.
    m_appPath = pattern + "/";
    std::filesystem::create_directory(m_appPath + "data");
    // copy_file with default options throws if a target already exists or a source is missing.
    for (const char* name : {"main.mdb", "empty_db.mdb", "task_mb.tsk_"}) {
        std::filesystem::copy_file(std::filesystem::path(TARVIK_TEST_DATA_DIR) / name,
                                   DataFile(name));
    }
}

StoreFixture::~StoreFixture() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_appPath, ignored);
}

std::unique_ptr<DbConnection> StoreFixture::Connect(const std::string& path) const {
    return DbConnection::Create(ConnectionText::Make(path, m_appPath));
}

std::string Column(DbConnection& connection, const std::string& sql) {
    std::string joined;
    const auto query = connection.OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
        // With no rows the result is the empty string.
        joined += (joined.empty() ? "" : ",") + query->Field(0).AsText();
    }
    return joined;
}

} // namespace tarvik::test

// Opening a SQLite file for reading only, also where nothing can be written beside it (a full
// disk, a read-only file or folder): the engine's read-only mode first, then its read-only
// shared memory, and, for a database with nothing in its write-ahead log, as an immutable file.
#pragma once

#include <string>

struct sqlite3;

namespace tarvik {

class SqliteReadOnly final {
public:
    // An open, readable handle (serialized), its schema read once; throws DbError (with the
    // storage fault, if any) when none of the ways reads the file.
    static sqlite3* Open(const std::string& path);
    // "file:" + the path with the characters a URI reserves percent-encoded.
    static std::string FileUri(const std::string& path);
};

} // namespace tarvik

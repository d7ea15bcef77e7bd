// The damage check reads the header itself (magic, page size, the size it gives) and leaves
// the rest to SQLite on a read-only connection.
#include "DamagedDatabase.h"

#include "AppSettings.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tarvik {
namespace {

constexpr std::size_t HeaderSize = 100;
constexpr char Magic[] = "SQLite format 3"; // and its terminating zero: 16 bytes
// The side files of one database, moved along with it by KeepAside.
constexpr const char* JournalSuffixes[] = {"-wal", "-shm", "-journal"};
// Together these form names such as "7.mdb" becoming "7.damaged1.mdb".
constexpr const char* DamagedInfix = ".damaged";
constexpr const char* DamagedSuffix = ".mdb";
// The kept copies of one file are numbered from 1; a folder with this many is given up on.
constexpr int MaxDamagedNumber = 10000;

// Reads count bytes with the most significant first: 0x10 0x00 gives 4096.
std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The header's own story: "" when it is plausible and the file is as long as it says.
std::string HeaderDamage(const std::filesystem::path& file, std::uintmax_t size) {
    // The checks run in order: empty file, shorter than the header, wrong magic, bad page size,
    // then truncation.
    if (size == 0) {
        return "文件长度为 0";
    }
    if (size < HeaderSize) {
        return "文件不完整：只有 " + std::to_string(size) + " 字节";
    }
    std::array<unsigned char, HeaderSize> header{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header.data()), HeaderSize)) {
        return {}; // unreadable is not damaged: the opening says why
    }
    if (std::string_view(reinterpret_cast<const char*>(header.data()), sizeof Magic) !=
        std::string_view(Magic, sizeof Magic)) {
        return "文件头不是 SQLite 3 数据库的文件头";
    }
    // The two bytes at offset 16 hold the page size, and the value 1 stands for 65536, as the
    // SQLite file format defines.
    std::uint32_t pageSize = BigEndian(&header[16], 2);
    if (pageSize == 1) {
        pageSize = 65536;
    }
    // Accepts only powers of two from 512 through 65536. The bit test is zero only for a power of
    // two.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        return "文件头已损坏（页大小 " + std::to_string(pageSize) + "）";
    }
    const std::uint32_t pages = BigEndian(&header[28], 4);
    // The page count at offset 28 is trusted only when it is nonzero and the counters at offsets
    // 24 and 92 agree. Example: 10 pages of 4096 bytes expect 40960, so a 32768-byte file is
    // reported. A file longer than expected is not flagged.
    const bool pagesValid = pages > 0 && BigEndian(&header[24], 4) == BigEndian(&header[92], 4);
    const std::uintmax_t expected = static_cast<std::uintmax_t>(pages) * pageSize;
    if (pagesValid && size < expected) {
        return "文件被截断：应有 " + std::to_string(expected) + " 字节，只有 " +
               std::to_string(size) + " 字节";
    }
    return {};
}

bool IsDamageCode(int code) {
    // Extended result codes carry the primary code in their low byte, so masking catches every
    // variant of the two codes.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// What SQLite finds on a read-only connection: "" when sound or not readable for another
// reason.
std::string ContentDamage(const std::filesystem::path& file, bool thorough) {
    // The connection is read-only. The thorough path runs quick_check and reads its first row. The
    // quick path counts sqlite_master, which makes SQLite read the schema. Errors other than
    // corruption, such as a locked file, report no damage.
    sqlite3* db = nullptr;
    int code =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string damage;
    if (code == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        const char* sql = thorough ? "PRAGMA quick_check" : "SELECT count(*) FROM sqlite_master";
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW && thorough) {
                const auto* text = sqlite3_column_text(statement, 0);
                const std::string first = text ? reinterpret_cast<const char*>(text) : "";
                // quick_check reports "ok" as its first row when sound. Otherwise that first row
                // goes into the message.
                if (first != "ok") {
                    damage = "数据库内容已损坏（" + first + "）";
                }
            }
        }
        sqlite3_finalize(statement);
    }
    // code comes from whichever of open, prepare and step ran last. It is reported only when it is
    // a corruption or not-a-database code.
    if (damage.empty() && IsDamageCode(code)) {
        damage = std::string("数据库内容已损坏（") + (db ? sqlite3_errmsg(db) : "") + "）";
    }
    // Called even after a failed open, because sqlite3_open_v2 may still have allocated a handle.
    // Closing a null pointer does nothing.
    sqlite3_close_v2(db);
    return damage;
}

// Removes a trailing ".mdb" (exact case) before numbering. "/d/7.mdb" with n = 2 gives
// "/d/7.damaged2.mdb", while "x.db" with n = 1 gives "x.db.damaged1.mdb".
std::string DamagedName(const std::string& path, int n) {
    std::string stem = path;
    if (stem.ends_with(DamagedSuffix)) {
        stem.resize(stem.size() - std::string_view(DamagedSuffix).size());
    }
    return stem + DamagedInfix + std::to_string(n) + DamagedSuffix;
}

} // namespace

// A path that is missing, not a regular file, or has an unreadable size counts as undamaged. The
// header check runs first, and the thorough SQLite check runs only up to ThoroughCheckLimit bytes.
std::string DamagedDatabase::Check(const std::string& path) {
    const std::filesystem::path file = AppSettings::NativePath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return {};
    }
    if (std::string damage = HeaderDamage(file, size); !damage.empty()) {
        return damage;
    }
    return ContentDamage(file, static_cast<long long>(size) <= ThoroughCheckLimit);
}

// Uses the first number with no existing file. A failed rename returns "" and leaves the file
// where it was. The side files follow under the same number, and any failure to move them is
// ignored. "" also results when all MaxDamagedNumber names are taken.
std::string DamagedDatabase::KeepAside(const std::string& path) {
    const std::string from = AppSettings::NativePath(path).string();
    std::error_code error;
    for (int n = 1; n <= MaxDamagedNumber; ++n) {
        const std::string to = DamagedName(from, n);
        if (std::filesystem::exists(to, error)) {
            continue;
        }
        std::filesystem::rename(from, to, error);
        if (error) {
            return {};
        }
        for (const char* suffix : JournalSuffixes) {
            std::error_code ignored;
            if (std::filesystem::exists(from + suffix, ignored)) {
                std::filesystem::rename(from + suffix, to + suffix, ignored);
            }
        }
        return to;
    }
    return {};
}

std::string DamagedDatabase::LatestKept(const std::string& path) {
    const std::string from = AppSettings::NativePath(path).string();
    std::string latest;
    std::error_code error;
    // Stops at the first missing number, so with copies 1, 2 and 4 the result is copy 2. The
    // result is "" when copy 1 does not exist.
    for (int n = 1; n <= MaxDamagedNumber; ++n) {
        const std::string name = DamagedName(from, n);
        if (!std::filesystem::exists(name, error)) {
            break;
        }
        latest = name;
    }
    return latest;
}

// Gives one text when keptPath is empty (the file stayed in place) and another that names only the
// kept file, not its directory.
std::string DamagedDatabase::TaskMessage(const std::string& taskId, const std::string& reason,
                                         const std::string& keptPath) {
    std::string text = "任务 " + taskId + " 的数据库文件已损坏（" + reason + "），";
    if (keptPath.empty()) {
        return text +
               "无法改名保存，文件保持原样；请检查 data 文件夹是否可写，再用“tarvik-cli "
               "recover " +
               taskId + "”或任务菜单中的“恢复损坏的数据库”取回其中能读出的记录。";
    }
    return text + "已改名保存为 " + std::filesystem::path(keptPath).filename().string() +
           "；可用“tarvik-cli recover " + taskId +
           "”或任务菜单中的“恢复损坏的数据库”把其中能读出的记录取回为任务的数据库，"
           "再运行任务即从取回的记录之后继续；直接运行任务则从头重新采集（损坏的文件仍然保留）。";
}

} // namespace tarvik

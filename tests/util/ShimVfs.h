// A SQLite file-system layer of the tests, put in front of the real one as the process's
// default while it lives. It remembers what every file held at its last sync, so that a test
// can take, at any moment, the files a power loss would leave (each one as it was synced last,
// unsynced writes dropped); and it fails, for files under one folder, writes (a full disk or an
// I/O error), syncs, or opens them read-only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3_vfs;

namespace tarvik::test {

class ShimVfs final {
public:
    // What a power loss leaves: each file's path and its content at its last sync (a file never
    // synced as it was when first opened, or missing when it did not exist then).
    using Image = std::map<std::string, std::shared_ptr<const std::string>>;

    ShimVfs();
    ~ShimVfs();
    ShimVfs(const ShimVfs&) = delete;
    ShimVfs& operator=(const ShimVfs&) = delete;

    // Faults apply to files whose path starts with folder.
    void SetFaultFolder(const std::string& folder);
    // Every write from now on fails with this SQLite code and errno (SQLITE_FULL and ENOSPC for a
    // full disk); 0 writes again.
    void FailWrites(int sqliteCode, int systemErrno);
    // Every sync from now on fails (an I/O error), or works again.
    void FailSyncs(bool fail);
    // Files opened from now on are opened read-only, as a file without write permission is.
    void OpenReadOnly(bool readOnly);

    // The files a power loss now would leave.
    Image Durable() const;
    // Called after every sync that succeeded, on the syncing thread, holding nothing.
    void OnSync(std::function<void()> observer);
    // Syncs that succeeded so far, and writes refused.
    int Syncs() const;
    int RefusedWrites() const;

    // Writes an image's files into folder under their own names (the folder's part of each
    // path replaced), so that a plain SQLite connection recovers them.
    static void WriteImage(const Image& image, const std::string& folder);

    struct File;

private:
    friend struct ShimCalls;
    bool Faulted(const std::string& path) const;
    void Remember(const std::string& path, std::string content);
    void Forget(const std::string& path);

    std::unique_ptr<sqlite3_vfs> m_vfs;
    sqlite3_vfs* m_real = nullptr;
    mutable std::mutex m_mutex;
    Image m_durable;
    std::map<std::string, bool> m_seen; // paths opened at least once
    std::string m_faultFolder;
    int m_writeFault = 0;
    int m_writeErrno = 0;
    bool m_syncFault = false;
    bool m_readOnly = false;
    int m_syncs = 0;
    int m_refusedWrites = 0;
    std::function<void()> m_observer;
};

} // namespace tarvik::test

// The shim's calls: each forwards to the real layer's file or to the real layer, after the
// fault it was told to make, and a sync also keeps the file's content as the one that lasts.
#include "ShimVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tarvik::test {

// base must come first so that the sqlite3_file pointer SQLite passes can be cast to File. The
// real layer's file lies directly behind it in the same block, which szOsFile sizes.
struct ShimVfs::File {
    sqlite3_file base;
    sqlite3_file* real;
    ShimVfs* owner;
    std::string* path; // null for a file without a name
};

namespace {
ShimVfs::File* Shim(sqlite3_file* file) {
    return reinterpret_cast<ShimVfs::File*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Shim(file)->real;
}

// The whole content of a real file, read through its own methods.
std::string ReadAll(sqlite3_file* real) {
    // The size comes from the real file, and the whole file is read from offset 0. An empty file
    // gives an empty string without any read.
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    std::string content(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        real->pMethods->xRead(real, content.data(), static_cast<int>(size), 0);
    }
    return content;
}
} // namespace

struct ShimCalls {
    // A null method table on the real file means nothing to close. The path is freed here and set
    // to null so later use cannot reach it.
    static int Close(sqlite3_file* file) {
        ShimVfs::File* shim = Shim(file);
        const int rc =
            shim->real->pMethods != nullptr ? shim->real->pMethods->xClose(shim->real) : SQLITE_OK;
        delete shim->path;
        shim->path = nullptr;
        return rc;
    }
    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
    }
    static int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
        ShimVfs::File* shim = Shim(file);
        // Faulted takes the mutex itself and std::mutex is not recursive, so it is called before
        // this lock. Files without a name are never faulted.
        if (shim->path != nullptr && shim->owner->Faulted(*shim->path)) {
            std::lock_guard lock(shim->owner->m_mutex);
            if (shim->owner->m_writeFault != 0) {
                ++shim->owner->m_refusedWrites;
                // errno is set because GetLastError forwards to the real layer, which reports from
                // errno. SQLite then sees the error a real full disk would give.
                errno = shim->owner->m_writeErrno;
                return shim->owner->m_writeFault;
            }
        }
        return shim->real->pMethods->xWrite(shim->real, buffer, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        return Real(file)->pMethods->xTruncate(Real(file), size);
    }
    static int Sync(sqlite3_file* file, int flags) {
        ShimVfs::File* shim = Shim(file);
        ShimVfs& owner = *shim->owner;
        if (shim->path != nullptr && owner.Faulted(*shim->path)) {
            std::lock_guard lock(owner.m_mutex);
            // A refused sync returns before the real sync, so the file's durable content stays as
            // it was at its last successful sync.
            if (owner.m_syncFault) {
                errno = EIO;
                return SQLITE_IOERR_FSYNC;
            }
        }
        const int rc = shim->real->pMethods->xSync(shim->real, flags);
        // Only named files are remembered and counted. After each successful sync the whole file
        // is read back and stored as what a power loss would leave.
        if (rc != SQLITE_OK || shim->path == nullptr) {
            return rc;
        }
        owner.Remember(*shim->path, ReadAll(shim->real));
        // The observer is copied under the lock and called after it is released. It may therefore
        // call Durable, Syncs or the fault setters without deadlock.
        std::function<void()> observer;
        {
            std::lock_guard lock(owner.m_mutex);
            ++owner.m_syncs;
            observer = owner.m_observer;
        }
        if (observer) {
            observer();
        }
        return rc;
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
        return Real(file)->pMethods->xFileSize(Real(file), size);
    }
    static int Lock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xLock(Real(file), level);
    }
    static int Unlock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xUnlock(Real(file), level);
    }
    static int CheckReservedLock(sqlite3_file* file, int* out) {
        return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
    }
    static int FileControl(sqlite3_file* file, int op, void* arg) {
        return Real(file)->pMethods->xFileControl(Real(file), op, arg);
    }
    static int SectorSize(sqlite3_file* file) {
        return Real(file)->pMethods->xSectorSize(Real(file));
    }
    static int DeviceCharacteristics(sqlite3_file* file) {
        return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
    }
    static int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
        return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
        return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
    static int ShmUnmap(sqlite3_file* file, int deleteFlag) {
        return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
    }
    static int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
        return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
    }
    static int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
        return Real(file)->pMethods->xUnfetch(Real(file), offset, pointer);
    }

    // Version 3 makes SQLite use the shared-memory and mapping entries too. One static table
    // serves every shim file, and each call finds its real file through the cast.
    static const sqlite3_io_methods* Methods() {
        static const sqlite3_io_methods methods = {3,
                                                   Close,
                                                   Read,
                                                   Write,
                                                   Truncate,
                                                   Sync,
                                                   FileSize,
                                                   Lock,
                                                   Unlock,
                                                   CheckReservedLock,
                                                   FileControl,
                                                   SectorSize,
                                                   DeviceCharacteristics,
                                                   ShmMap,
                                                   ShmLock,
                                                   ShmBarrier,
                                                   ShmUnmap,
                                                   Fetch,
                                                   Unfetch};
        return &methods;
    }

    static ShimVfs& Owner(sqlite3_vfs* vfs) { return *static_cast<ShimVfs*>(vfs->pAppData); }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        ShimVfs& owner = Owner(vfs);
        ShimVfs::File* shim = Shim(file);
        shim->owner = &owner;
        // The real file's memory follows this File in the block SQLite allocated with szOsFile
        // bytes.
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->path = nullptr;
        const std::string path = name != nullptr ? name : "";
        bool readOnly = false;
        // Read-only applies only to main database files under the fault folder. Journals and WAL
        // files keep their flags.
        if (!path.empty() && owner.Faulted(path) && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
            std::lock_guard lock(owner.m_mutex);
            readOnly = owner.m_readOnly;
        }
        if (readOnly) {
            // Example: READWRITE|CREATE|MAIN_DB becomes READONLY|MAIN_DB, as for a file without
            // write permission.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = owner.m_real->xOpen(owner.m_real, name, shim->real, flags, outFlags);
        // A null table after a failed open tells SQLite not to call Close; path is still null
        // then, so nothing leaks.
        file->pMethods = rc == SQLITE_OK ? Methods() : nullptr;
        if (rc != SQLITE_OK) {
            return rc;
        }
        if (!path.empty()) {
            shim->path = new std::string(path);
            bool first = false;
            {
                std::lock_guard lock(owner.m_mutex);
                // emplace succeeds only on a path's first open in this layer's life. m_seen is
                // never cleared, not even by Delete, so a file deleted and made again is
                // remembered only at its next sync.
                first = owner.m_seen.emplace(path, true).second;
            }
            if (first) {
                // A file that was there before counts as lasting: it was made and synced before.
                std::string content = ReadAll(shim->real);
                // An empty or new file is not remembered, so it stays out of the image until
                // synced.
                if (!content.empty()) {
                    owner.Remember(path, std::move(content));
                }
            }
        }
        return rc;
    }
    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
        ShimVfs& owner = Owner(vfs);
        // Forgetting drops the file from the durable image, as a deleted file would not return
        // after a power loss.
        owner.Forget(name);
        return owner.m_real->xDelete(owner.m_real, name, syncDir);
    }
    // Access and the layer-wide calls below forward unchanged to the real layer.
    static int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        return Owner(vfs).m_real->xAccess(Owner(vfs).m_real, name, flags, out);
    }
    static int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
        return Owner(vfs).m_real->xFullPathname(Owner(vfs).m_real, name, size, out);
    }
    static void* DlOpen(sqlite3_vfs* vfs, const char* name) {
        return Owner(vfs).m_real->xDlOpen(Owner(vfs).m_real, name);
    }
    static void DlError(sqlite3_vfs* vfs, int size, char* out) {
        Owner(vfs).m_real->xDlError(Owner(vfs).m_real, size, out);
    }
    static void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
        return Owner(vfs).m_real->xDlSym(Owner(vfs).m_real, handle, symbol);
    }
    static void DlClose(sqlite3_vfs* vfs, void* handle) {
        Owner(vfs).m_real->xDlClose(Owner(vfs).m_real, handle);
    }
    static int Randomness(sqlite3_vfs* vfs, int size, char* out) {
        return Owner(vfs).m_real->xRandomness(Owner(vfs).m_real, size, out);
    }
    static int Sleep(sqlite3_vfs* vfs, int micros) {
        return Owner(vfs).m_real->xSleep(Owner(vfs).m_real, micros);
    }
    static int CurrentTime(sqlite3_vfs* vfs, double* out) {
        return Owner(vfs).m_real->xCurrentTime(Owner(vfs).m_real, out);
    }
    static int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
        // The unix layer answers errno: the faults set it as the system would.
        return Owner(vfs).m_real->xGetLastError(Owner(vfs).m_real, size, out);
    }
    static int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
        return Owner(vfs).m_real->xCurrentTimeInt64(Owner(vfs).m_real, out);
    }
};

ShimVfs::ShimVfs() : m_vfs(std::make_unique<sqlite3_vfs>()) {
    // The library must be initialized before sqlite3_vfs_find. A null name finds the current
    // default layer.
    sqlite3_initialize();
    m_real = sqlite3_vfs_find(nullptr);
    if (m_real == nullptr) {
        throw std::runtime_error("no SQLite file-system layer");
    }
    sqlite3_vfs& vfs = *m_vfs;
    // Zeroing leaves every entry not set below as null.
    std::memset(&vfs, 0, sizeof vfs);
    // Version 2 makes SQLite read entries up to xCurrentTimeInt64 and none after it.
    vfs.iVersion = 2;
    // Each open file needs room for the shim's File followed by the real layer's file.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
    vfs.mxPathname = m_real->mxPathname;
    vfs.zName = "tarvik-test-shim";
    vfs.pAppData = this;
    vfs.xOpen = ShimCalls::Open;
    vfs.xDelete = ShimCalls::Delete;
    vfs.xAccess = ShimCalls::Access;
    vfs.xFullPathname = ShimCalls::FullPathname;
    vfs.xDlOpen = ShimCalls::DlOpen;
    vfs.xDlError = ShimCalls::DlError;
    vfs.xDlSym = ShimCalls::DlSym;
    vfs.xDlClose = ShimCalls::DlClose;
    vfs.xRandomness = ShimCalls::Randomness;
    vfs.xSleep = ShimCalls::Sleep;
    vfs.xCurrentTime = ShimCalls::CurrentTime;
    vfs.xGetLastError = ShimCalls::GetLastError;
    vfs.xCurrentTimeInt64 = ShimCalls::CurrentTimeInt64;
    // Registering with makeDflt 1 makes this the default for connections opened afterwards;
    // connections already open keep their layer.
    sqlite3_vfs_register(m_vfs.get(), 1);
}

ShimVfs::~ShimVfs() {
    // The real layer becomes the default again for connections opened afterwards.
    sqlite3_vfs_unregister(m_vfs.get());
    sqlite3_vfs_register(m_real, 1);
}

// The folder is matched as a string prefix: "/t/a" also covers "/t/ab/x". An empty folder turns
// all faults off.
void ShimVfs::SetFaultFolder(const std::string& folder) {
    std::lock_guard lock(m_mutex);
    m_faultFolder = folder;
}

// Each write reads these values when it runs, so a change applies from the next write. A code of 0
// lets writes through.
void ShimVfs::FailWrites(int sqliteCode, int systemErrno) {
    std::lock_guard lock(m_mutex);
    m_writeFault = sqliteCode;
    m_writeErrno = systemErrno;
}

void ShimVfs::FailSyncs(bool fail) {
    std::lock_guard lock(m_mutex);
    m_syncFault = fail;
}

void ShimVfs::OpenReadOnly(bool readOnly) {
    std::lock_guard lock(m_mutex);
    m_readOnly = readOnly;
}

// The map is copied but the strings are shared. They stay fixed because Remember replaces an
// entry's pointer and never changes a string.
ShimVfs::Image ShimVfs::Durable() const {
    std::lock_guard lock(m_mutex);
    return m_durable;
}

// Replaces any earlier observer; an empty function means none is called.
void ShimVfs::OnSync(std::function<void()> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

int ShimVfs::Syncs() const {
    std::lock_guard lock(m_mutex);
    return m_syncs;
}

int ShimVfs::RefusedWrites() const {
    std::lock_guard lock(m_mutex);
    return m_refusedWrites;
}

// Checked at each call, so a folder set later also covers files already open.
bool ShimVfs::Faulted(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return !m_faultFolder.empty() && path.starts_with(m_faultFolder);
}

void ShimVfs::Remember(const std::string& path, std::string content) {
    // The shared string is allocated before the lock is taken, keeping the allocation outside the
    // critical section.
    auto kept = std::make_shared<const std::string>(std::move(content));
    std::lock_guard lock(m_mutex);
    m_durable[path] = std::move(kept);
}

void ShimVfs::Forget(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_durable.erase(path);
}

void ShimVfs::WriteImage(const Image& image, const std::string& folder) {
    std::filesystem::create_directories(folder);
    // Only each path's last part is kept: "/x/db/main.mdb" goes to folder/main.mdb. Two paths with
    // the same file name end as one file, the later in map order.
    for (const auto& [path, content] : image) {
        const std::filesystem::path target =
            std::filesystem::path(folder) / std::filesystem::path(path).filename();
        // trunc makes an existing file hold exactly the image's content.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << *content;
    }
}

} // namespace tarvik::test

// The syncing thread: woken by the first commit after a sync, it waits SyncDelay for more to
// gather and then syncs every watched log that has one, through SQLite's own handle of the log
// (SQLITE_FCNTL_JOURNAL_POINTER), so that the file system layer the connection uses sees it.
#include "WalSyncer.h"

#include <sqlite3.h>

#include <algorithm>

namespace tarvik {

WalSyncer& WalSyncer::Instance() {
    // Never destroyed: a connection closed by another static object's destructor at exit still
    // finds it, and its thread sleeps until the process ends.
    static WalSyncer* const syncer = new WalSyncer;
    return *syncer;
}

std::shared_ptr<WalSyncer::Watched>
WalSyncer::Add(sqlite3* db, std::recursive_mutex& connectionMutex, int checkpointPages) {
    auto watched = std::make_shared<Watched>();
    watched->db = db;
    watched->connectionMutex = &connectionMutex;
    watched->checkpointPages = checkpointPages;
    sqlite3_wal_hook(db, &WalSyncer::OnCommit, watched.get());
    std::lock_guard lock(m_mutex);
    m_watched.push_back(watched);
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Loop(); });
    }
    return watched;
}

void WalSyncer::Remove(const std::shared_ptr<Watched>& watched) {
    SyncNow(*watched);
    {
        std::lock_guard lock(watched->mutex);
        watched->closed = true;
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_watched, watched);
}

int WalSyncer::SyncNow(Watched& watched) {
    std::lock_guard lock(watched.mutex);
    if (watched.closed || !watched.pending.exchange(false)) {
        return watched.failure.load();
    }
    // Under the connection's mutex: no statement of the connection runs meanwhile, so the log's
    // handle is used by one thread at a time.
    std::lock_guard connection(*watched.connectionMutex);
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(watched.db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
        log != nullptr && log->pMethods != nullptr) {
        const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) {
            int none = 0;
            watched.failure.compare_exchange_strong(none, rc);
        }
    }
    return watched.failure.load();
}

int WalSyncer::OnCommit(void* arg, sqlite3* db, const char* name, int pages) {
    auto* watched = static_cast<Watched*>(arg);
    if (pages >= watched->checkpointPages) {
        // As the automatic checkpoint does: what readers leave is folded back later.
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (!watched->pending.exchange(true)) {
        Instance().Wake();
    }
    return SQLITE_OK;
}

void WalSyncer::Wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void WalSyncer::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_woken; });
        // The commits of the next SyncDelay share the sync.
        lock.unlock();
        std::this_thread::sleep_for(SyncDelay);
        lock.lock();
        m_woken = false;
        const std::vector<std::shared_ptr<Watched>> watched = m_watched;
        lock.unlock();
        for (const auto& one : watched) {
            if (one->pending.load()) {
                SyncNow(*one);
            }
        }
        lock.lock();
    }
}

} // namespace tarvik

// Bounded loss for write-ahead-logged databases without a sync at every commit: a commit only
// reaches the operating system (synchronous = NORMAL), and one thread of the process syncs the
// log of every database with a commit not yet synced, at most SyncDelay after that commit. A
// power loss thus takes at most the commits of the last SyncDelay and the time of one sync.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace tarvik {

class WalSyncer final {
public:
    static constexpr std::chrono::milliseconds SyncDelay{250};

    // One connection whose commits are watched. Its mutex is held while the log is synced and
    // while the connection leaves the syncer, so that the log is never synced after its close.
    struct Watched {
        sqlite3* db = nullptr;
        std::recursive_mutex* connectionMutex = nullptr;
        int checkpointPages = 0;
        std::mutex mutex;
        bool closed = false;
        std::atomic<bool> pending{false}; // a commit not synced yet
        std::atomic<int> failure{0};      // SQLite's code of the first failed sync, 0 none
    };

    static WalSyncer& Instance();
    WalSyncer(const WalSyncer&) = delete;
    WalSyncer& operator=(const WalSyncer&) = delete;

    // Watches the commits of db, open in WAL mode and used under connectionMutex, through its
    // WAL hook, which also checkpoints once the log holds checkpointPages pages (what
    // wal_autocheckpoint does, which the hook replaces). Called holding connectionMutex.
    std::shared_ptr<Watched> Add(sqlite3* db, std::recursive_mutex& connectionMutex,
                                 int checkpointPages);
    // Syncs a commit still pending and forgets the connection. Called before the connection
    // closes, not holding its mutex.
    void Remove(const std::shared_ptr<Watched>& watched);
    // Syncs the log now when a commit is pending; returns SQLite's code of the first failed
    // sync (now or earlier), 0 when every commit is durable. Not holding the connection's mutex.
    static int SyncNow(Watched& watched);

private:
    WalSyncer() = default;
    static int OnCommit(void* watched, sqlite3* db, const char* name, int pages);
    void Wake();
    void Loop();

    std::mutex m_mutex; // the list and the wake-up
    std::condition_variable m_wake;
    bool m_woken = false;
    std::vector<std::shared_ptr<Watched>> m_watched;
    std::thread m_thread;
};

} // namespace tarvik

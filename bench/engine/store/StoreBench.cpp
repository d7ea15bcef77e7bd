// Appends records to a result database the way a task's workers do (three threads under one
// lock, each record and each urls update its own commit) and reports records per second at the
// start and at the end, beside raw SQLite commits measured in the same run; then times the
// progress text of a full urls table.
#include "ConnectionText.h"
#include "DbConnection.h"
#include "ResultDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarvik::ResultDatabase;

// Also the number of urls rows seeded, so each record's visit update finds its own row.
constexpr int Records = 100000;
// 100,000 records give ten windows, so AppendRecords returns eleven marks.
constexpr int Window = 10000; // records per rate sample
constexpr int Workers = 3;
constexpr int BaselineRecords = 20000;
constexpr int ProgressRuns = 5;
constexpr double MinOverallRate = 15000;
// The last window's rate must be at least half the first's.
constexpr double MinEndToStartRatio = 0.5;
constexpr double MaxProgressMs = 50;
constexpr const char* TaskId = "1";
// A negative cache_size is in KiB, here 32 MiB, and wal_autocheckpoint counts pages.
constexpr const char* StorePragmas =
    "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 10000; PRAGMA cache_size = -32768";

// Prepare, BaselineRate and AppendRecords all build the same address for the same i, so every
// update matches exactly one seeded row.
std::string PageUrl(int page) {
    return "http://www.example.com/list/page_" + std::to_string(page) + ".htm";
}

// Ids come from Count() + 1, which gives 1, 2 and 3. The baseline's INSERT names the columns
// title1, body2, source3 and 搜集时间4, so it relies on the data table built from these rules having
// those names.
tarvik::RuleList ThreeRules() {
    tarvik::RuleList rules;
    for (const char* name : {"title", "body", "source"}) {
        tarvik::RlTNode node;
        node.rName = name;
        node.fid = "0";
        rules.Append(std::to_string(rules.Count() + 1), std::make_unique<tarvik::TRule>(node));
    }
    return rules;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A result database with one urls row per record, seeded in one transaction.
void Prepare(const std::string& appPath) {
    if (!ResultDatabase::Create(appPath, TaskId, ThreeRules())) {
        std::fprintf(stderr, "cannot create the result database\n");
        std::exit(1);
    }
    ResultDatabase db(appPath, TaskId);
    // One transaction for all 100,000 seed rows, so seeding does not pay a commit per row.
    db.Connection().BeginTransaction();
    for (int page = 0; page < Records; ++page) {
        db.AppendUrl(PageUrl(page), 1);
    }
    db.Connection().Commit();
}

// Raw SQLite: the same insert and update, prepared once, each its own commit, one thread; with
// the engine's default settings, or with the pragmas the store sets on result databases.
double BaselineRate(const std::string& appPath, const char* pragmas) {
    const std::string path = ResultDatabase::FilePath(appPath, TaskId);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO data (title1, body2, source3, 搜集时间4) VALUES (?, ?, ?, ?)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE urls SET vCount = vCount + 1 WHERE url = ?", -1, &update,
                       nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < BaselineRecords; ++i) {
        const std::string title = "record " + std::to_string(i);
        // SQLITE_TRANSIENT because title and url are destroyed each iteration. The literals
        // outlive the statement, so they use SQLITE_STATIC.
        sqlite3_bind_text(insert, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "body text of the record", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "source", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "2024/1/2 3:04:05", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        // The reset lets the statement be stepped again, and its bindings stay until they are
        // rebound.
        sqlite3_reset(insert);
        const std::string url = PageUrl(i);
        sqlite3_bind_text(update, 1, url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    const double rate = BaselineRecords / Seconds(Clock::now() - start);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    // Empties data and zeroes the counts, so the second baseline and the store run start from the
    // seeded state.
    sqlite3_exec(db, "DELETE FROM data; UPDATE urls SET vCount = 0", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rate;
}

// The workers' way: one shared connection, one lock, a committed insert and update per record.
std::vector<Clock::time_point> AppendRecords(const std::string& appPath) {
    ResultDatabase db(appPath, TaskId);
    std::mutex lock;
    int next = 0;
    std::vector<Clock::time_point> marks{Clock::now()};
    // The whole record, including the mark, happens under the lock, so the workers take turns.
    // Records go in order of i, and marks stay in time order.
    auto worker = [&] {
        for (;;) {
            const std::lock_guard guard(lock);
            // Checked under the lock, so no two workers take the same i or one past Records.
            if (next == Records) {
                return;
            }
            const int i = next++;
            db.AppendRecord({"record " + std::to_string(i), "body text of the record", "source",
                             "2024/1/2 3:04:05"});
            db.CountVisit(PageUrl(i));
            // Marks after records 10,000, 20,000 and so on, up to 100,000.
            if ((i + 1) % Window == 0) {
                marks.push_back(Clock::now());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Workers; ++t) {
        threads.emplace_back(worker);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return marks;
}

double ProgressMs(const std::string& appPath, std::string& text) {
    std::vector<double> runs;
    for (int run = 0; run < ProgressRuns; ++run) {
        const auto start = Clock::now();
        text = ResultDatabase::TaskProgressText(appPath, TaskId);
        runs.push_back(Seconds(Clock::now() - start) * 1000);
    }
    std::sort(runs.begin(), runs.end());
    // After sorting five runs, index 2 is the median. text keeps the last run's output.
    return runs[runs.size() / 2];
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

} // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tarvik-bench-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::filesystem::copy_file(std::filesystem::path(TARVIK_BENCH_DATA_DIR) / "empty_db.mdb",
                               dir / "data" / "empty_db.mdb");
    const std::string appPath = dir.string() + "/";
    Prepare(appPath);

    const double plain = BaselineRate(appPath, "PRAGMA synchronous = NORMAL");
    const double baseline = BaselineRate(appPath, StorePragmas);
    const std::vector<Clock::time_point> marks = AppendRecords(appPath);
    const double overall = Records / Seconds(marks.back() - marks.front());
    const double first = Window / Seconds(marks[1] - marks[0]);
    // Example: if the first window takes 0.5 s and the last 1.0 s, first is 20,000/s and last is
    // 10,000/s. The ratio of 0.50 still meets the target.
    const double last = Window / Seconds(marks.back() - marks[marks.size() - 2]);
    std::printf(
        "raw SQLite, default checkpoints (1 thread, prepared, %d records): %.0f records/s\n",
        BaselineRecords, plain);
    std::printf("raw SQLite, the store's pragmas (baseline): %.0f records/s\n", baseline);
    std::printf("store layer, %d threads, %d records: %.0f records/s overall (%.2f x baseline)\n",
                Workers, Records, overall, overall / baseline);
    for (std::size_t w = 1; w < marks.size(); ++w) {
        std::printf("  records %6zu-%6zu: %.0f records/s\n", (w - 1) * Window + 1, w * Window,
                    Window / Seconds(marks[w] - marks[w - 1]));
    }
    std::printf("first %d: %.0f/s, last %d: %.0f/s, end/start %.2f\n", Window, first, Window, last,
                last / first);

    std::string text;
    const double progressMs = ProgressMs(appPath, text);
    std::printf("TaskProgressText on %d urls rows: %.2f ms (median of %d), text %s\n", Records,
                progressMs, ProgressRuns, text.c_str());

    // The verdicts are only printed, and main returns 0 whatever they are.
    std::printf("target >= %.0f records/s overall: %s\n", MinOverallRate,
                Verdict(overall >= MinOverallRate));
    std::printf("target end/start >= %.2f: %s\n", MinEndToStartRatio,
                Verdict(last / first >= MinEndToStartRatio));
    std::printf("target progress < %.0f ms: %s\n", MaxProgressMs,
                Verdict(progressMs < MaxProgressMs));
    std::filesystem::remove_all(dir);
    return 0;
}

// The data browser at 10,000, 100,000 and 1,000,000 records: window-thread work and wall time
// to open the list (count, columns and the rows in view, painted), to jump to its last row and
// to sort it by a text column, with the growth of the process's resident memory.
//   tarvik_browser_bench DIR [RECORDS...]   builds DIR/Task_<n>.mdb when missing, then measures
//   tarvik_browser_bench --make FILE N      only builds a result database of N records
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbTransaction.h"
#include "Expdb.h"
#include "ViewReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr long long DefaultSizes[] = {10000, 100000, 1000000};
constexpr double WantedOpenMs = 300;   // for a million records
constexpr double WantedGrowthMiB = 60; // for a million records

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// A result database like a gathered one: a title, a body of some hundred bytes, a time.
void MakeResultDb(const std::string& file, long long records) {
    std::ofstream(file, std::ios::trunc).close();
    auto db = tarvik::DbConnection::Create(tarvik::ConnectionText::Make(file, ""));
    db->Open();
    db->Execute("PRAGMA journal_mode = WAL");
    db->Execute("Create Table urls(url Memo, aCount integer, vCount integer)");
    db->Execute("Create Table data(ID counter, [标题1] Memo, [内容2] Memo, 搜集时间3 Char(20))");
    tarvik::DbTransaction batch(*db);
    for (long long i = 1; i <= records; ++i) {
        const std::string n = std::to_string(i);
        db->Execute("Insert Into data([标题1], [内容2], 搜集时间3) Values (?, ?, ?)",
                    {"第 " + n + " 条新闻的标题",
                     "正文 " + n + "：这是一段搜集来的内容，有中文也有 ASCII text, numbers " +
                         std::to_string(i * 7919 % 100003) + "，长度和网页摘要相近。",
                     "2024/5/1 8:00:00"});
    }
    batch.Commit();
}

struct Step {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Action> Step Measure(Action action) {
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    action();
    QApplication::processEvents(); // layout and painting of what the action changed
    return {static_cast<double>(clock.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--make") {
        MakeResultDb(argv[2], std::atoll(argv[3]));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvik_browser_bench DIR [RECORDS...]\n");
        return 2;
    }
    std::vector<long long> sizes;
    for (int i = 2; i < argc; ++i) {
        sizes.push_back(std::atoll(argv[i]));
    }
    if (sizes.empty()) {
        sizes.assign(std::begin(DefaultSizes), std::end(DefaultSizes));
    }
    int status = 0;
    std::printf("%10s %24s %24s %24s %12s\n", "records", "open: work / wall ms",
                "last row: work / wall", "sort: work / wall", "+memory MiB");
    for (const long long records : sizes) {
        const std::string file = std::string(argv[1]) + "/Task_" + std::to_string(records) + ".mdb";
        if (!QFile::exists(QString::fromStdString(file))) {
            MakeResultDb(file, records);
        }
        tarvik::TExpdbFrm expdb;
        tarvik::TviewReporterFrm frm(expdb);
        frm.resize(900, 600);
        frm.SetDbPath(QString::fromStdString(file));
        auto* list = frm.findChild<QTableView*>(QStringLiteral("rList"));
        QApplication::processEvents();
        const double before = ResidentMiB();
        const Step open = Measure([&] { frm.show(); });
        const Step last = Measure([&] { list->scrollToBottom(); });
        const double grown = ResidentMiB() - before;
        const Step sort =
            Measure([&] { list->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder); });
        std::printf("%10lld %11.0f / %10.0f %11.0f / %10.0f %11.0f / %10.0f %12.1f\n", records,
                    open.cpuMs, open.wallMs, last.cpuMs, last.wallMs, sort.cpuMs, sort.wallMs,
                    grown);
        if (records >= 1000000 && (open.cpuMs > WantedOpenMs || grown > WantedGrowthMiB)) {
            status = 1;
        }
        frm.hide();
    }
    std::printf("targets at 1,000,000 records: open <= %.0f ms of window-thread work, memory "
                "<= +%.0f MiB (open and last row) -> %s\n",
                WantedOpenMs, WantedGrowthMiB, status == 0 ? "met" : "MISSED");
    return status;
}

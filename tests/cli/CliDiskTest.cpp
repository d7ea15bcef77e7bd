// tarvik-cli on a disk that fails. Everywhere: the commands run in this process over the test's
// SQLite file-system shim (a full disk, a failing sync, a read-only result database). As root
// where a file system can be mounted: the real binary on a small tmpfs that fills up, and on a
// result database the system refuses to write. Each ends `run` with status 5 and the Chinese
// message naming the folder, keeps `list` and `export` working, and the run after the fault is
// gone stores every record once.
#include "CliProcess.h"
#include "ExportCommand.h"
#include "ListCommand.h"
#include "RecordPages.h"
#include "RunCommand.h"
#include "ShimVfs.h"
#include "TestApp.h"

#include "AppSettings.h"

#include <QTimer>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

namespace tarvik::test {
namespace {

using testing::HasSubstr;

constexpr int Pages = 30;
constexpr int PerPage = 4;

// What a command wrote to one of the process's streams while it ran.
class CapturedStream final {
public:
    explicit CapturedStream(int fd) : m_fd(fd) {
        Flush();
        m_file = std::tmpfile();
        m_saved = ::dup(fd);
        ::dup2(::fileno(m_file), fd);
    }
    ~CapturedStream() { Text(); }
    std::string Text() {
        if (m_saved >= 0) {
            Flush();
            ::dup2(m_saved, m_fd);
            ::close(m_saved);
            m_saved = -1;
            std::rewind(m_file);
            for (int c; (c = std::fgetc(m_file)) != EOF;) {
                m_text += static_cast<char>(c);
            }
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    static void Flush() {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    int m_fd;
    int m_saved = -1;
    std::FILE* m_file = nullptr;
    std::string m_text;
};

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

class CliDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings::Global().SetAppPath(app.AppPath());
        AppSettings::Global().LoadLimits();
        AppSettings::Global().SetMaxTaskThreads(2);
    }
    // Runs a command in this process; tick, when given, is called every 20 ms meanwhile.
    CommandResult Command(CliCommand& command, const std::vector<std::string>& args,
                          const std::function<void()>& tick = {}) {
        QTimer timer;
        if (tick) {
            QObject::connect(&timer, &QTimer::timeout, tick);
            timer.start(20);
        }
        CapturedStream out(STDOUT_FILENO);
        CapturedStream err(STDERR_FILENO);
        CommandResult result;
        result.status = command.Execute(args, app.AppPath());
        result.out = out.Text();
        result.err = err.Text();
        return result;
    }
    CommandResult Run(const std::function<void()>& tick = {}) {
        RunCommand run;
        return Command(run, {id}, tick);
    }
    long long StoredRecords() {
        try {
            return std::stoll(app.Rows(id, "select count(*) from data")[0][0]);
        } catch (const std::exception&) {
            return 0;
        }
    }
    void ExpectEveryRecordOnce() {
        std::vector<std::string> titles;
        for (int page = 1; page <= Pages; ++page) {
            for (int record = 1; record <= PerPage; ++record) {
                titles.push_back(RecordTitle(page, record));
            }
        }
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(app.SortedTitles(id), titles);
        EXPECT_EQ(app.Rows(id, "select sum(vCount) from urls")[0][0],
                  std::to_string(Pages * PerPage));
    }

    LoopbackSite site{SlowDetailPages(PerPage), 15};
    TestApp app;
    std::string id = app.AddTask(TestApp::DetailTask(site.Base(), "1", std::to_string(Pages)));
    std::string dataFolder = app.AppPath() + "data";
};

struct ShimFault {
    const char* name;
    void (*make)(ShimVfs& vfs, bool on);
    const char* message;
};

class CliShimFaultTest : public CliDiskTest, public ::testing::WithParamInterface<ShimFault> {
protected:
    ShimVfs vfs;
};

TEST_P(CliShimFaultTest, RunEndsWithStatusFiveAndTheNextRunResumesExactlyOnce) {
    const ShimFault& fault = GetParam();
    vfs.SetFaultFolder(dataFolder);
    bool made = false;
    const CommandResult faulted = Run([&] {
        if (!made && StoredRecords() >= 2 * PerPage) {
            made = true;
            fault.make(vfs, true);
        }
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(faulted.status, 5) << faulted.err;
    EXPECT_THAT(faulted.err, HasSubstr(std::string(fault.message) + dataFolder));
    EXPECT_THAT(faulted.err, HasSubstr("再次运行"));
    EXPECT_THAT(faulted.err, testing::Not(HasSubstr("任务完成！")));

    // The data stay readable and can be rescued to another folder while the fault lasts.
    ListCommand list;
    const CommandResult listed = Command(list, {});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr(id + "\t1\t" + std::to_string(StoredRecords()) + "\t"));
    const std::string rescued = (app.Dir() / "rescued.csv").string();
    ExportCommand exportCommand;
    const CommandResult exported = Command(exportCommand, {id, "--output", rescued});
    EXPECT_EQ(exported.status, 0) << exported.err;
    std::ifstream file(rescued);
    const std::string csv((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), StoredRecords() + 1);

    fault.make(vfs, false);
    const CommandResult resumed = Run();
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    ExpectEveryRecordOnce();
}

void ShimFullDisk(ShimVfs& vfs, bool on) {
    vfs.FailWrites(on ? SQLITE_FULL : 0, on ? ENOSPC : 0);
}
void ShimFailingSync(ShimVfs& vfs, bool on) {
    vfs.FailSyncs(on);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliShimFaultTest,
    testing::Values(ShimFault{"FullDisk", ShimFullDisk, "磁盘空间不足："},
                    ShimFault{"FailingSync", ShimFailingSync, "无法把数据可靠地写入磁盘："}),
    [](const testing::TestParamInfo<ShimFault>& info) { return std::string(info.param.name); });

TEST_F(CliDiskTest, AReadOnlyResultDatabaseEndsTheRunBeforeItFetches) {
    ShimVfs vfs;
    vfs.SetFaultFolder(dataFolder);
    bool paused = false;
    const CommandResult first = Run([&] {
        if (!paused && StoredRecords() >= 2 * PerPage) {
            paused = true;
            std::raise(SIGINT); // paused, as Ctrl-C does
        }
    });
    ASSERT_EQ(first.status, 130) << first.err;
    const int hits = site.TotalHits();
    vfs.OpenReadOnly(true);
    const CommandResult refused = Run();
    EXPECT_EQ(refused.status, 5) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("无法写入：" + dataFolder));
    EXPECT_EQ(site.TotalHits(), hits);
    vfs.OpenReadOnly(false);
    EXPECT_EQ(Run().status, 0);
    ExpectEveryRecordOnce();
}

// A small tmpfs mounted at a folder for the test's life; Mounted() is false where this process
// may not mount (not root, or in a container without the right).
class Tmpfs final {
public:
    Tmpfs(const std::filesystem::path& at, const std::string& size) : m_at(at) {
        std::filesystem::create_directories(at);
        m_mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~Tmpfs() {
        if (m_mounted) {
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return m_mounted; }
    bool Remount(bool readOnly) {
        return ::mount("tmpfs", m_at.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

// Writes a file until the disk refuses another byte.
void FillDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    for (char byte = 'x'; ::write(fd, &byte, 1) > 0;) {
    }
    ::close(fd);
}

class CliTmpfsTest : public CliDiskTest {
protected:
    // The installation's data folder moved onto a tmpfs of this size.
    bool MoveDataOntoTmpfs(const std::string& size) {
        const std::filesystem::path data = app.Dir() / "data";
        const std::filesystem::path aside = app.Dir() / "data.aside";
        std::filesystem::rename(data, aside);
        tmpfs = std::make_unique<Tmpfs>(data, size);
        if (!tmpfs->Mounted()) {
            tmpfs.reset();
            std::filesystem::remove_all(data);
            std::filesystem::rename(aside, data);
            return false;
        }
        for (const auto& entry : std::filesystem::directory_iterator(aside)) {
            std::filesystem::copy(entry.path(), data / entry.path().filename());
        }
        return true;
    }
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }
    std::unique_ptr<Tmpfs> tmpfs;
};

TEST_F(CliTmpfsTest, AFullDiskPausesWithStatusFiveAndTheDataCanStillBeRead) {
    if (!MoveDataOntoTmpfs("4m")) {
        GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    }
    const std::filesystem::path filler = app.Dir() / "data" / "filler";
    FillDisk(filler);
    CliResult full = Cli({"run", id});
    EXPECT_EQ(full.exitCode, 5) << full.err;
    EXPECT_THAT(full.err, HasSubstr("磁盘空间不足：" + dataFolder));
    EXPECT_THAT(full.err, testing::Not(HasSubstr("请联系软件开发商")));
    std::filesystem::remove(filler);

    // Half the task gathered, then the disk fills up under the next run.
    CliProcess first(app.Dir().string(), {"run", id});
    while (first.Running() && StoredRecords() < 2 * PerPage) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    first.Signal(SIGINT);
    ASSERT_EQ(first.Wait().exitCode, 130);
    const long long stored = StoredRecords();
    FillDisk(filler);
    full = Cli({"run", id});
    EXPECT_EQ(full.exitCode, 5) << full.err;
    EXPECT_THAT(full.err, HasSubstr("磁盘空间不足：" + dataFolder));

    const CliResult listed = Cli({"list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr(id + "\t1\t" + std::to_string(stored) + "\t"));
    const std::string rescued = (app.Dir() / "rescued.csv").string();
    const CliResult exported = Cli({"export", id, "--output", rescued});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream file(rescued);
    const std::string csv((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), stored + 1);

    std::filesystem::remove(filler);
    const CliResult resumed = Cli({"run", id});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    ExpectEveryRecordOnce();
}

TEST_F(CliTmpfsTest, AReadOnlyDiskStillListsAndExports) {
    if (!MoveDataOntoTmpfs("16m")) {
        GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    }
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    ASSERT_TRUE(tmpfs->Remount(true));
    const std::string rescued = (app.Dir() / "rescued.csv").string();
    const CliResult exported = Cli({"export", id, "--output", rescued});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream file(rescued);
    const std::string csv((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), Pages * PerPage + 1);
    EXPECT_TRUE(tmpfs->Remount(false));
}

// The system calls of a command, traced by strace (-y names each descriptor's file): a file made
// whole is synced before it takes its name, and its folder after.
class CliSyncTraceTest : public CliDiskTest {
protected:
    // The fsync, fdatasync and rename lines of tarvik-cli's run over args; empty without strace.
    std::vector<std::string> Trace(const std::vector<std::string>& args) {
        const std::filesystem::path log = app.Dir() / "strace.log";
        // LeakSanitizer cannot run under ptrace: a sanitized build would end with its error.
        std::string command = "ASAN_OPTIONS=detect_leaks=0 "
                              "strace -f -y -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 "
                              "-o '" +
                              log.string() + "' '" TARVIK_CLI_BINARY "' --app-dir '" +
                              app.Dir().string() + "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            return {};
        }
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The index of the first line after from that holds every one of the texts, or -1.
    static int Find(const std::vector<std::string>& lines, int from,
                    const std::vector<std::string>& texts) {
        for (int i = from + 1; i < static_cast<int>(lines.size()); ++i) {
            if (std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    return lines[i].find(text) != std::string::npos;
                })) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(CliSyncTraceTest, NewDatabasesAndExportsAreSyncedBeforeAndAfterTheirRename) {
    if (std::system("strace -qq true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    const std::vector<std::string> run = Trace({"run", id});
    ASSERT_FALSE(run.empty());
    const int copySynced = Find(run, -1, {"fsync(", "Task_" + id + ".mdb.partial>"});
    const int renamed = Find(run, copySynced, {"rename", "Task_" + id + ".mdb.partial"});
    const int folderSynced = Find(run, renamed, {"fsync(", "<" + dataFolder + ">"});
    EXPECT_GE(copySynced, 0);
    EXPECT_GT(renamed, copySynced);
    EXPECT_GT(folderSynced, renamed);
    // The commits' log was synced while the run gathered.
    EXPECT_GE(Find(run, renamed, {"sync(", "Task_" + id + ".mdb-wal>"}), 0);

    const std::string csv = (app.Dir() / "out.csv").string();
    const std::vector<std::string> exported = Trace({"export", id, "--output", csv});
    const int partSynced = Find(exported, -1, {"fsync(", "out.csv.part>"});
    const int partRenamed = Find(exported, partSynced, {"rename", "out.csv.part"});
    EXPECT_GE(partSynced, 0);
    EXPECT_GT(partRenamed, partSynced);
    EXPECT_GT(Find(exported, partRenamed, {"fsync(", "<" + app.Dir().string() + ">"}), partRenamed);
}

} // namespace
} // namespace tarvik::test

// Tasks that are only listed: registering one whose figures are kept reads neither its result
// database nor keeps a log (the introduction comes when the log is first read), and each costs
// the process little memory, so that thousands of them can be listed.
#include "TConn.h"
#include "TaskInfoLoader.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// A sanitizer brings an allocator of its own, which counts its bookkeeping and which the
// thread sanitizer's runtime will not let this executable replace.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVIK_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVIK_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef TARVIK_SANITIZER_ALLOCATOR
#define TARVIK_SANITIZER_ALLOCATOR 0
#endif

namespace tarvik::test {
namespace {

constexpr bool SanitizerAllocator = TARVIK_SANITIZER_ALLOCATOR != 0;

constexpr std::size_t IdleTaskBytes = 8 * 1024;
constexpr int ListedTasks = 150;
constexpr std::size_t WarmTasks = 50;

// The bytes that C++ objects of this process hold (every operator new of this executable is
// counted below, as the allocator gives them out); SQLite's own allocations are not counted.
std::atomic<std::int64_t> HeldBytes{0};

std::int64_t HeapInUse() {
    return HeldBytes.load();
}

TEST(IdleTaskTest, AListedTaskReadsNoResultFileUntilItsLogIsRead) {
    TestApp app;
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:9", "1", "2"));
    // A result database in WAL mode: reading it leaves its shared-memory file beside it.
    const std::filesystem::path file = app.Dir() / "data" / ("Task_" + id + ".mdb");
    std::filesystem::copy_file(app.Dir() / "data" / "empty_db.mdb", file);
    {
        // An earlier start listed the task: its figures are kept in the main database.
        TConn conn(app.AppPath());
        conn.Open();
        TaskInfoLoader::Figures(conn.sConn(), app.AppPath(), id);
    }
    const std::filesystem::path shm = file.string() + "-shm";
    ASSERT_TRUE(std::filesystem::remove(shm));

    TeamHarness harness(app);
    harness.Add(id);
    TGatherTask& task = harness.Task(id);
    EXPECT_EQ(task.KeptLog().StorageBytes(), 0U);
    EXPECT_FALSE(std::filesystem::exists(shm)) << "the result database was opened";

    // Shown: the introduction, read from the definition and the file's ledger.
    EXPECT_EQ(harness.LogMessages(id),
              (std::vector<std::string>{"测试任务", "描述", "2024/1/2 3:04:05"}));
    EXPECT_TRUE(std::filesystem::exists(shm));
    EXPECT_GT(task.KeptLog().StorageBytes(), 0U);
    EXPECT_LE(task.KeptLog().StorageBytes(), IdleTaskBytes / 2);
}

TEST(IdleTaskTest, EachListedTaskCostsAtMostEightKilobytes) {
    if (SanitizerAllocator) {
        GTEST_SKIP() << "a sanitizer's allocator counts its own bookkeeping";
    }
    TestApp app;
    std::vector<std::string> ids;
    for (int i = 0; i < ListedTasks; ++i) {
        ids.push_back(app.AddTask(TestApp::ListTask("http://127.0.0.1:9", "1", "10")));
    }
    TeamHarness harness(app);
    TConn conn(app.AppPath());
    conn.Open();
    // The first tasks pay for what the process makes once (the main database's page cache,
    // prepared statements): the cost of a task is measured over the tasks after them.
    const auto add = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            harness.team.AddTask(TaskInfoLoader::Load(conn.sConn(), ids[i], app.AppPath()));
        }
    };
    add(0, WarmTasks);
    const std::int64_t before = HeapInUse();
    add(WarmTasks, ids.size());
    const std::int64_t after = HeapInUse();
    ASSERT_EQ(harness.team.TaskIds().size(), ids.size());
    ASSERT_GT(after, before);
    const auto perTask = static_cast<std::size_t>(after - before) / (ids.size() - WarmTasks);
    EXPECT_LE(perTask, IdleTaskBytes);
    std::cout << "heap per listed task: " << perTask << " bytes\n";
}

} // namespace
} // namespace tarvik::test

#if !TARVIK_SANITIZER_ALLOCATOR
// Counted allocation for this executable alone: the sizes come from the allocator, so that a
// sized delete needs no bookkeeping of its own.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    tarvik::test::HeldBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    return block;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        tarvik::test::HeldBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
        std::free(block);
    }
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}
#endif

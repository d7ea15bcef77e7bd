// The information pages the task team keeps through the TaskPages seam: the task's page with
// its log, one page per worker added on code 7 and removed on code 8, rows kept current.
#include "TaskPages.h"
#include "RecordPages.h"
#include "TGatherThread.h"
#include "TeamHarness.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

// Keeps the pages in memory in the order they were added, so the test can read each page's rows
// and count how often each caption was ever added.
class FakePages final : public TaskPages {
public:
    // One page: the key that PageIndex looks up, the caption counted in captionsSeen, and its rows
    // in the order AddRow gave them.
    struct Page {
        std::string key;
        std::string caption;
        std::vector<LogEntry> rows;
    };

    void ClearPages() override { pages.clear(); }
    void AddPage(const std::string& key, const std::string& caption) override {
        pages.push_back({key, caption, {}});
        // Counts every addition of a caption, not the live pages, so a worker page added, removed
        // and added again would count 2.
        ++captionsSeen[caption];
    }
    // Erases by position, so each later page moves down one index; index must be in range.
    void DeletePage(int index) override { pages.erase(pages.begin() + index); }
    int PageCount() const override { return static_cast<int>(pages.size()); }
    // A linear search that returns the first page with the key, or -1 when no page has it.
    int PageIndex(const std::string& key) const override {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].key == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void AddRow(int page, const LogEntry& entry) override { pages[page].rows.push_back(entry); }
    void ClearRows(int page) override { pages[page].rows.clear(); }
    // Replaces only the message of the last row; on a page without rows it does nothing.
    void SetLastMessage(int page, const std::string& message) override {
        if (!pages[page].rows.empty()) {
            pages[page].rows.back().second = message;
        }
    }
    void RefreshTabs() override {}

    std::vector<Page> pages;
    std::map<std::string, int> captionsSeen;
};

// With two threads per task, the most pages at once is three: the task's page and one page per
// worker.
TEST(TaskPagesTest, ShownTaskKeepsItsLogPageAndOnePagePerLiveWorker) {
    LoopbackSite site{RecordPages()};
    TestApp app;
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "4"));
    TeamHarness harness(app, 5, 2);
    FakePages pages;
    harness.team.SetPages(&pages);
    harness.Add(id);

    // Shown before it starts, the task has only its own page, which holds the task's description
    // rows.
    harness.team.ShowTask(id);
    ASSERT_EQ(pages.pages.size(), 1u);
    EXPECT_EQ(pages.pages[0].caption, "任务信息");
    EXPECT_EQ(pages.pages[0].rows, (std::vector<LogEntry>{{"任务名称：", "测试任务"},
                                                          {"任务描述：", "描述"},
                                                          {"上次执行时间：", "2024/1/2 3:04:05"}}));

    int mostPages = 0;
    int workerLinesChecked = 0;
    // Replaces the harness's recording handler, so these lines are handled but not added to
    // harness.lines.
    harness.channel.SetHandler([&](const std::string& line) {
        harness.handler.Handle(line);
        mostPages = std::max(mostPages, pages.PageCount());
        const auto fields = SplitText(line, "|");
        // fields[1] is the worker id and fields[2] the code; page > 0 leaves out the task's page
        // at 0 and a worker without a page (-1).
        const int page = pages.PageIndex(fields[1]);
        if (fields[2] == "1" && fields[1] != "0" && page > 0) {
            // The worker waits in its post: its page lists its log as it stands, up to the
            // entry the line names when one post carries several entries.
            const auto& task = harness.Task(id);
            const int index = task.WorkerIndex(fields[1]);
            ASSERT_GE(index, 0);
            std::vector<LogEntry> entries = task.Workers()[index].second->LogLines().Entries();
            if (fields.size() > 3 && !fields[3].empty()) {
                ASSERT_LT(std::stoul(fields[3]), entries.size());
                // The fourth field, when given, is the index of the last entry to compare; with
                // "2", entries 0, 1 and 2 are kept.
                entries.resize(std::stoul(fields[3]) + 1);
            }
            EXPECT_EQ(pages.pages[page].rows, entries);
            ++workerLinesChecked;
        }
    });
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(mostPages, 3);
    EXPECT_GT(workerLinesChecked, 4);
    EXPECT_EQ(pages.captionsSeen["线程1"], 1);
    EXPECT_EQ(pages.captionsSeen["线程2"], 1);
    // Once the task settles, the worker pages are gone and the one page left shows the task's
    // whole log.
    ASSERT_EQ(pages.pages.size(), 1u);
    EXPECT_EQ(pages.pages[0].rows, harness.Task(id).TaskLog().Entries());

    // Showing id "0" clears every page, and the team records "0" as the shown task.
    harness.team.ShowTask("0");
    EXPECT_TRUE(pages.pages.empty());
    EXPECT_EQ(harness.team.ShownTaskId(), "0");
}

} // namespace
} // namespace tarvik::test

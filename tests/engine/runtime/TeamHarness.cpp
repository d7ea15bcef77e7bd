// The recording harness.
#include "TeamHarness.h"

#include "TConn.h"
#include "TaskInfoLoader.h"
#include "TextSplit.h"

#include <chrono>

namespace tarvik::test {

namespace {
// Each wait gives up after this long, so a hung run fails the test instead of blocking it.
constexpr auto WaitLimit = std::chrono::seconds(60);
} // namespace

// The members are built in their declared order, so settings and channel exist before the team
// uses them, and the team exists before the handler.
TeamHarness::TeamHarness(TestApp& testApp, int maxRunTasks, int maxTaskThreads)
    : app(testApp), settings(testApp.AppPath()), team(channel, settings), handler(team, *this) {
    settings.SetMaxRunTasks(maxRunTasks);
    settings.SetMaxTaskThreads(maxTaskThreads);
    // Records each line and the time it came before handling it, so lines and lineTimes stay the
    // same length.
    channel.SetHandler([this](const std::string& line) {
        lines.push_back(line);
        lineTimes.push_back(std::chrono::steady_clock::now());
        handler.Handle(line);
    });
}

TeamHarness::~TeamHarness() {
    // Lines that come while the team ends its threads are not recorded any more.
    channel.SetHandler({});
}

// Loads the task from the main database, registers it with the team, then returns the registered
// task's info.
TTaskInfo& TeamHarness::Add(const std::string& id) {
    TConn conn(app.AppPath());
    conn.Open();
    team.AddTask(TaskInfoLoader::Load(conn.sConn(), id, app.AppPath()));
    return team.FindTask(id)->Info();
}

// Handles lines until done holds or the deadline passes, then asks done once more, so a timeout
// yields false unless the task finished at the last moment.
bool TeamHarness::WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
    channel.WaitUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    return done();
}

void TeamHarness::HandleLinesFor(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    channel.WaitUntil([&] { return std::chrono::steady_clock::now() > deadline; });
}

// Any status other than Running or Waiting, such as Stopped or Finished, counts as settled.
bool TeamHarness::WaitSettled(const std::vector<std::string>& ids) {
    return WaitFor([&] {
        for (const std::string& id : ids) {
            const int status = team.FindTask(id)->Info().Status;
            if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
                return false;
            }
        }
        return true;
    });
}

std::vector<std::string> TeamHarness::LogMessages(const std::string& id) {
    std::vector<std::string> messages;
    for (const LogEntry& entry : team.FindTask(id)->TaskLog().Entries()) {
        messages.push_back(entry.second);
    }
    return messages;
}

// Compares the third field with the code's decimal text and skips lines with fewer than three
// fields. Only lines that a handler added to lines are searched.
std::vector<std::string> TeamHarness::LinesWithCode(int code) const {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = SplitText(line, "|");
        if (fields.size() >= 3 && fields[2] == std::to_string(code)) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace tarvik::test

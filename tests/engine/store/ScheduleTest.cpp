// Timed runs: the texts of the `schedule` setting, the next due time for every form of schedule
// from a last run and a clock of the test's own (minutes, daily, weekdays, across midnight and
// a change of day, month and year), and the rows that keep them in `taskopts`.
#include "Schedule.h"
#include "ScheduleStore.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Parses a "YYYY-MM-DD HH:MM" text through Schedule::ParseTime. A text that does not parse records
// a non-fatal failure naming that text, and a default LocalMinute is returned, so the calling test
// still runs its other checks.
LocalMinute At(const char* text) {
    const std::optional<LocalMinute> time = Schedule::ParseTime(text);
    EXPECT_TRUE(time.has_value()) << text;
    return time.value_or(LocalMinute{});
}

// One row of the due table: the schedule text, the last run, the test's clock, the expected next
// due time as FormatTime writes it, and whether a run is due at that clock.
struct DueCase {
    const char* schedule;
    const char* lastRun; // "" when none
    const char* now;
    const char* next; // "" when never
    // Due can be true while next lies before now. With "every 30", a last run at 10:00 and a clock
    // at 15:00, next stays 10:30, the first missed time, and does not move up to the clock.
    bool due;
};

// 2026-12-11 is a Friday, 2026-12-13 a Sunday, 2026-12-14 a Monday.
const DueCase DueCases[] = {
    {"", "", "2026-12-13 10:00", "", false},
    {"every 30", "", "2026-12-13 10:00", "2026-12-13 10:00", true},
    {"every 30", "2026-12-13 10:00", "2026-12-13 10:29", "2026-12-13 10:30", false},
    {"every 30", "2026-12-13 10:00", "2026-12-13 10:30", "2026-12-13 10:30", true},
    {"every 30", "2026-12-13 10:00", "2026-12-13 15:00", "2026-12-13 10:30", true},
    {"every 30", "2026-12-31 23:45", "2027-01-01 00:10", "2027-01-01 00:15", false},
    {"every 1440", "2026-02-28 08:00", "2026-03-01 07:59", "2026-03-01 08:00", false},
    {"daily 08:30", "", "2026-12-13 08:00", "2026-12-13 08:30", false},
    {"daily 08:30", "", "2026-12-13 08:30", "2026-12-13 08:30", true},
    {"daily 08:30", "", "2026-12-13 09:00", "2026-12-14 08:30", false},
    {"daily 08:30", "2026-12-13 08:30", "2026-12-13 20:00", "2026-12-14 08:30", false},
    {"daily 08:30", "2026-12-10 08:30", "2026-12-13 10:00", "2026-12-11 08:30", true},
    {"daily 00:10", "2026-12-12 23:50", "2026-12-13 00:09", "2026-12-13 00:10", false},
    {"daily 00:10", "2026-12-12 23:50", "2026-12-13 00:10", "2026-12-13 00:10", true},
    {"daily 23:59", "2026-11-30 23:59", "2026-12-01 12:00", "2026-12-01 23:59", false},
    {"daily 00:00", "2026-12-31 00:00", "2027-01-01 00:00", "2027-01-01 00:00", true},
    {"daily 03:00 1,3,5", "2026-12-11 03:00", "2026-12-13 10:00", "2026-12-14 03:00", false},
    {"daily 03:00 1,3,5", "2026-12-11 03:00", "2026-12-14 03:00", "2026-12-14 03:00", true},
    {"daily 03:00 7", "", "2026-12-13 02:00", "2026-12-13 03:00", false},
    {"daily 03:00 7", "", "2026-12-13 03:01", "2026-12-20 03:00", false},
    {"daily 03:00 5", "2026-12-11 03:00", "2026-12-11 03:00", "2026-12-18 03:00", false},
    {"daily 18:00 1,2,3,4,5", "2026-12-11 18:00", "2026-12-12 12:00", "2026-12-14 18:00", false},
};

// Each DueCases row becomes its own test instance, so a failing row is reported by its index.
class ScheduleDueTest : public testing::TestWithParam<DueCase> {};

// Weekday numbers run 1 to 7 with 7 for Sunday. "daily 03:00 7" on Sunday 2026-12-13 at 02:00
// gives that same day, and "1,3,5" after a Friday run gives Monday 12-14. A run at exactly the due
// minute counts as due: "daily 08:30" at 08:30 is due, while at 09:00 it moves to the next day.
TEST_P(ScheduleDueTest, NextDueTimeFromTheLastRunAndTheClock) {
    const DueCase& param = GetParam();
    // The empty text parses to the off schedule, so even the off row gets past this assertion.
    const std::optional<Schedule> schedule = Schedule::Parse(param.schedule);
    ASSERT_TRUE(schedule.has_value());
    // An empty lastRun text becomes nullopt without parsing, because At("") would fail its own
    // expectation.
    const std::optional<LocalMinute> last =
        *param.lastRun == '\0' ? std::nullopt : std::optional<LocalMinute>(At(param.lastRun));
    // Across month and year ends the minutes carry over. 2026 has no 29 February, so "every 1440"
    // from 02-28 08:00 lands on 03-01 08:00, one minute after the clock of 07:59.
    const std::optional<LocalMinute> next = schedule->NextDue(last, At(param.now));
    // An absent next is compared as "", which is what the off row expects.
    EXPECT_EQ(next ? Schedule::FormatTime(*next) : "", param.next);
    EXPECT_EQ(schedule->Due(last, At(param.now)), param.due);
}

INSTANTIATE_TEST_SUITE_P(Forms, ScheduleDueTest, testing::ValuesIn(DueCases));

// Each accepted text must print back exactly as it was given, so Text is the inverse of Parse for
// these forms.
TEST(ScheduleTextTest, ReadsAndWritesEveryForm) {
    for (const char* text : {"", "every 1", "every 30", "every 10080", "daily 00:00", "daily 08:05",
                             "daily 23:59 7", "daily 03:00 1,3,5"}) {
        const std::optional<Schedule> schedule = Schedule::Parse(text);
        ASSERT_TRUE(schedule.has_value()) << text;
        EXPECT_EQ(schedule->Text(), text);
    }
    // Parse accepts a one-digit hour and an unsorted day list. Text then writes the hour with two
    // digits and the days in ascending order.
    EXPECT_EQ(Schedule::Parse("daily 3:00 5,1")->Text(), "daily 03:00 1,5");
    // The keywords are case-sensitive, as "Every 30" fails. The minutes must lie from 1 to 10080,
    // the days from 1 to 7, and a day list may not hold an empty item.
    for (const char* text : {"every", "every 0", "every -5", "every 10081", "every 3x", "daily",
                             "daily 24:00", "daily 08:60", "daily 0830", "daily 08:30 0",
                             "daily 08:30 8", "daily 08:30 1,,2", "weekly 08:30", "Every 30"}) {
        EXPECT_FALSE(Schedule::Parse(text).has_value()) << text;
    }
    // ParseTime is stricter than Parse. It needs a two-digit hour and dashes, and it checks real
    // dates, so 29 February 2026 and month 13 fail.
    for (const char* text : {"2026-13-01 00:00", "2026-02-29 10:00", "2026-12-13 24:00",
                             "2026-12-13 8:00", "2026/12/13 08:00"}) {
        EXPECT_FALSE(Schedule::ParseTime(text).has_value()) << text;
    }
}

class ScheduleStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // Task 6 has bDeleted set to 1, which makes it the task that the store tests treat as
        // being in the recycle bin.
        for (const char* row : {"(4, '甲', 0)", "(5, '乙', 0)", "(6, '丙', 1)"}) {
            m_main->Execute(std::string("Insert Into tasklib (id, name, bDeleted) Values ") + row);
        }
    }

    test::TempInstallation m_fixture;
    // The member is initialised after m_fixture because members are built in declaration order,
    // and ConnectMain needs the installation to exist.
    std::unique_ptr<DbConnection> m_main = m_fixture.ConnectMain();
};

TEST_F(ScheduleStoreTest, KeepsTheScheduleItsActionAndTheLastRun) {
    Schedule daily = *Schedule::Parse("daily 08:30 1,5");
    // The update flag is kept apart from the text. Task 5, written without the flag, reads back
    // false.
    daily.update = true;
    ScheduleStore::Write(*m_main, "4", daily);
    ScheduleStore::Write(*m_main, "5", *Schedule::Parse("every 15"));
    ScheduleStore::Write(*m_main, "6", *Schedule::Parse("every 15")); // in the recycle bin
    ScheduleStore::SetLastRun(*m_main, "5", At("2026-12-13 10:00"));

    const Schedule back = ScheduleStore::Read(*m_main, "4");
    EXPECT_EQ(back.Text(), "daily 08:30 1,5");
    EXPECT_TRUE(back.update);
    EXPECT_FALSE(ScheduleStore::Read(*m_main, "5").update);
    // Task 6 has a schedule but is deleted, so ReadAll leaves it out. Only tasks 4 and 5 come
    // back, in that order.
    const std::vector<ScheduledTask> all = ScheduleStore::ReadAll(*m_main);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].taskId, "4");
    EXPECT_FALSE(all[0].lastRun.has_value());
    EXPECT_EQ(all[1].taskId, "5");
    EXPECT_EQ(Schedule::FormatTime(*all[1].lastRun), "2026-12-13 10:00");
    // With a last run at 10:00 and "every 15", the next run is 10:15. A clock of 10:01 only
    // decides the case, because nothing is due yet.
    EXPECT_EQ(ScheduleStore::NextRunText(*m_main, "5", At("2026-12-13 10:01")), "2026-12-13 10:15");

    ScheduleStore::Write(*m_main, "5", Schedule{}); // off: its rows go, the last run too
    EXPECT_EQ(ScheduleStore::NextRunText(*m_main, "5", At("2026-12-13 10:01")), "");
    EXPECT_FALSE(ScheduleStore::LastRun(*m_main, "5").has_value());
    ASSERT_EQ(ScheduleStore::ReadAll(*m_main).size(), 1u);
}

// A stored value that Parse rejects reads back as Off and is not listed by ReadAll, rather than
// raising an error.
TEST_F(ScheduleStoreTest, AnUnreadableScheduleIsOff) {
    m_main->Execute("Insert Into taskopts (tid, name, value) Values (4, 'schedule', 'hourly')");
    EXPECT_EQ(ScheduleStore::Read(*m_main, "4").kind, Schedule::Kind::Off);
    EXPECT_TRUE(ScheduleStore::ReadAll(*m_main).empty());
}

} // namespace
} // namespace tarvik

// A task's timed runs: off, every N minutes, or daily at a time of day (optionally on chosen
// weekdays), and whether a due run starts the task or updates it. The next due time is
// computed from the setting, the last timed run and a clock the caller passes in.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// A wall-clock time of the user's zone, to the minute.
using LocalMinute = std::chrono::local_time<std::chrono::minutes>;

struct Schedule {
    enum class Kind { Off, Every, Daily };
    static constexpr int MinutesPerDay = 24 * 60;
    // Longer periods are a daily schedule on chosen weekdays.
    static constexpr int MaxEveryMinutes = 7 * MinutesPerDay;

    Kind kind = Kind::Off;
    int everyMinutes = 0; // Every: 1 .. MaxEveryMinutes
    int minuteOfDay = 0;  // Daily: hour × 60 + minute
    // Daily: bit d for ISO weekday d (1 Monday .. 7 Sunday); 0 means every day.
    unsigned weekdays = 0;
    bool update = false; // a due run is "增量更新" rather than "开始"

    // The text of the `schedule` setting: "" (off), "every 30", "daily 08:30" or
    // "daily 08:30 1,3,5". Nothing when the text is none of these.
    static std::optional<Schedule> Parse(std::string_view text);
    std::string Text() const;
    // The text of `schedule_action`: "update" or "start".
    std::string ActionText() const { return update ? "update" : "start"; }

    // When the task is due next. Every N minutes: N minutes after the last timed run, or now
    // when there was none. Daily: the first chosen time after the last timed run, or the first
    // one from now when there was none; a time missed while nothing ran is due at once, once.
    // Nothing when off.
    std::optional<LocalMinute> NextDue(std::optional<LocalMinute> lastRun, LocalMinute now) const;
    bool Due(std::optional<LocalMinute> lastRun, LocalMinute now) const;

    // "2026-12-13 08:30", and back (nothing for any other text).
    static std::string FormatTime(LocalMinute time);
    static std::optional<LocalMinute> ParseTime(std::string_view text);
    // The system clock in the user's zone.
    static LocalMinute Now();
};

} // namespace tarvik

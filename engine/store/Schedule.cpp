// Reading, writing and computing the timed runs of a task.
#include "Schedule.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace tarvik {
namespace {

using std::chrono::days;
using std::chrono::minutes;

// TimeTextSize sizes the snprintf buffers in Text and FormatTime; both fixed texts fit with room
// to spare.
constexpr int MinutesPerHour = 60;
constexpr int TimeTextSize = 32;

// A whole number of the text, all of it.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be parsed (from_chars allows a leading '-'), so "8a" and "" give
    // nothing; callers check the range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "08:30" -> 510.
std::optional<int> MinuteOfDay(std::string_view text) {
    // Width is not fixed here: "8:5" gives 8 × 60 + 5 = 485.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto hour = Number(text.substr(0, colon));
    const auto minute = Number(text.substr(colon + 1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
        return std::nullopt;
    }
    return *hour * MinutesPerHour + *minute;
}

// "1,3,5" -> the bits of those weekdays.
std::optional<unsigned> Weekdays(std::string_view text) {
    // Bit d stands for ISO weekday d, so bit 0 stays unused: "1,3,5" gives 2 | 8 | 32 = 42. A
    // missing or out-of-range day anywhere in the list rejects all of it.
    unsigned bits = 0;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const auto day = Number(text.substr(0, comma));
        if (!day || *day < 1 || *day > 7) {
            return std::nullopt;
        }
        bits |= 1u << *day;
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    // An empty list, as after "daily 08:30 " with a trailing blank, gives nothing rather than 0,
    // which would mean every day.
    return bits == 0 ? std::nullopt : std::optional<unsigned>(bits);
}

} // namespace

std::optional<Schedule> Schedule::Parse(std::string_view text) {
    Schedule schedule;
    // An empty setting is the default Schedule, of kind Off, and not a parse failure.
    if (text.empty()) {
        return schedule;
    }
    // The first word picks the kind; for "every" the rest must be one number alone, so a bare
    // "every" or "every 30 x" fails.
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    const std::string_view rest = blank == std::string_view::npos ? "" : text.substr(blank + 1);
    if (word == "every") {
        const auto every = Number(rest);
        if (!every || *every < 1 || *every > MaxEveryMinutes) {
            return std::nullopt;
        }
        schedule.kind = Kind::Every;
        schedule.everyMinutes = *every;
        return schedule;
    }
    if (word != "daily") {
        return std::nullopt;
    }
    // In "daily 08:30 1,3,5" the time runs to the second blank and the weekday list is everything
    // after it; without a second blank weekdays stays 0, every day.
    const std::size_t second = rest.find(' ');
    const auto minute = MinuteOfDay(rest.substr(0, second));
    if (!minute) {
        return std::nullopt;
    }
    schedule.kind = Kind::Daily;
    schedule.minuteOfDay = *minute;
    if (second != std::string_view::npos) {
        const auto days = Weekdays(rest.substr(second + 1));
        if (!days) {
            return std::nullopt;
        }
        schedule.weekdays = *days;
    }
    return schedule;
}

std::string Schedule::Text() const {
    if (kind == Kind::Every) {
        return "every " + std::to_string(everyMinutes);
    }
    if (kind == Kind::Off) {
        return {};
    }
    // Hours and minutes print as two digits each, so 485 becomes "daily 08:05" and Parse reads it
    // back; chosen weekdays follow in ascending order, so 42 appends " 1,3,5".
    char time[TimeTextSize];
    std::snprintf(time, sizeof time, "%02d:%02d", minuteOfDay / MinutesPerHour,
                  minuteOfDay % MinutesPerHour);
    std::string text = std::string("daily ") + time;
    const char* separator = " ";
    for (unsigned day = 1; day <= 7; ++day) {
        if ((weekdays & (1u << day)) != 0) {
            text += separator + std::to_string(day);
            separator = ",";
        }
    }
    return text;
}

std::optional<LocalMinute> Schedule::NextDue(std::optional<LocalMinute> lastRun,
                                             LocalMinute now) const {
    if (kind == Kind::Off) {
        return std::nullopt;
    }
    if (kind == Kind::Every) {
        // With no timed run yet the result is now itself, so Due is true at once.
        return lastRun ? *lastRun + minutes(everyMinutes) : now;
    }
    // The first chosen time after this one; from now on when nothing ran yet.
    const LocalMinute after = lastRun ? *lastRun : now - minutes(1);
    // Subtracting a minute from now above makes a slot exactly at now count as after it. Scanning
    // starts on the day of after, whose slot may already be past.
    std::chrono::local_days day = std::chrono::floor<days>(after);
    // Eight days are needed: with only Monday chosen at 08:30 and after on a Monday at 09:00,
    // Monday's slot is not later, Tuesday to Sunday are not chosen, and i = 7 reaches the next
    // Monday at 08:30.
    for (int i = 0; i <= 7; ++i, day += days(1)) {
        const LocalMinute slot = LocalMinute(day) + minutes(minuteOfDay);
        const unsigned weekday = std::chrono::weekday(day).iso_encoding();
        if (slot > after && (weekdays == 0 || (weekdays & (1u << weekday)) != 0)) {
            return slot;
        }
    }
    return std::nullopt; // not reached: a week holds every weekday
}

bool Schedule::Due(std::optional<LocalMinute> lastRun, LocalMinute now) const {
    const std::optional<LocalMinute> next = NextDue(lastRun, now);
    // With daily 08:30, lastRun on a Monday at 08:30 and now on Wednesday at 10:00, NextDue gives
    // Tuesday 08:30, so the task is due now.
    return next && *next <= now;
}

std::string Schedule::FormatTime(LocalMinute time) {
    const std::chrono::local_days day = std::chrono::floor<days>(time);
    const std::chrono::year_month_day date(day);
    // The minutes since that day's midnight give hh:mm; floor keeps times before the epoch on
    // their own day.
    const auto minute = static_cast<int>((time - LocalMinute(day)).count());
    char text[TimeTextSize];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  minute / MinutesPerHour, minute % MinutesPerHour);
    return text;
}

std::optional<LocalMinute> Schedule::ParseTime(std::string_view text) {
    // "yyyy-mm-dd hh:mm"
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ') {
        return std::nullopt;
    }
    const auto year = Number(text.substr(0, 4));
    const auto month = Number(text.substr(5, 2));
    const auto dayOfMonth = Number(text.substr(8, 2));
    const auto minute = MinuteOfDay(text.substr(11));
    if (!year || !month || !dayOfMonth || !minute) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*dayOfMonth))};
    // Fields that form no calendar date, such as month 13 or a 30th of February, fail ok() and
    // give nothing.
    if (!date.ok()) {
        return std::nullopt;
    }
    return LocalMinute(std::chrono::local_days(date)) + minutes(*minute);
}

LocalMinute Schedule::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Seconds are dropped; the broken-down local fields are rebuilt as a local_time, so the zone's
    // offset comes from localtime_r alone.
    localtime_r(&now, &local);
    const std::chrono::year_month_day date{
        std::chrono::year(local.tm_year + 1900),
        std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return LocalMinute(std::chrono::local_days(date)) +
           minutes(local.tm_hour * MinutesPerHour + local.tm_min);
}

} // namespace tarvik

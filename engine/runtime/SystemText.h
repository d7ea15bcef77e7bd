// The texts the runtime writes as a simplified-Chinese system does: the date-and-time text of
// logs and records, the progress text of progress lines, and the lines themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// Short date, a blank and the long time: "2024/3/7 9:05:01".
std::string NowText();

// The compiler's date ("Jan 12 2025", "Feb  3 2026") as the short date ("2025/1/12"); ""
// for a text that is no such date.
std::string ShortDateOf(std::string_view compilerDate);

// Found records × 100 / expected records in the "%n" form (33.33), cut to two decimals and at
// most "99.99": a running task's progress. Nothing found or expected gives "0.0", the text the
// task list derives from such a result database; "100.00" comes only with the end that
// finishes the task (ResultDatabase::ProgressText).
std::string ProgressText(std::int64_t found, std::int64_t expected);

// A task's running time "h:m:s" one second later; the hours have no bound.
std::string NextElapsed(std::string_view elapsed);

// A running time kept from an earlier run of the program: the text when it is "h:m:s" (decimal
// digits, minutes and seconds below 60), else "0:0:0".
std::string KeptElapsed(std::string_view stored);

// task id | worker id | code | payload
std::string ProgressLine(std::string_view taskId, std::string_view workerId, int code,
                         std::string_view payload);

// The fields of a progress line, viewing the line's own text.
struct LineFields {
    std::string_view taskId;
    std::string_view workerId;
    int code = 0;
    std::string_view payload; // up to a further "|", if any
};

// Reads a line in place: a line is read once per record, so no field is copied. False for a
// line of fewer than four fields or whose code is no number.
bool ReadProgressLine(std::string_view line, LineFields& fields);

} // namespace tarvik

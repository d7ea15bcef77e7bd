// The codes of the progress lines: the third field of a line, saying what happened.
#pragma once

namespace tarvik::LineCode {

constexpr int LogRestarted = 0; // the task's log was emptied and its first entry written
// An entry was appended to the task's or a worker's log; payload: empty for the last entry, or
// the entry's index when a worker posts several entries at once.
constexpr int LogAppended = 1;
constexpr int LogCompleted = 2;    // the message of the task log's last entry was replaced
constexpr int Status = 3;          // the task's run state changed; payload: the status digit
constexpr int Progress = 4;        // payload: the task's progress text
constexpr int RecordCount = 5;     // a record was stored; payload: the task's record count
constexpr int WorkerCreated = 7;   // the worker of the line's worker id was created
constexpr int WorkerEnded = 8;     // the worker of the line's worker id ended
constexpr int Seeded = 9;          // seeding finished
constexpr int CreationFailed = 10; // making the result database failed
// The run was refused: another process gathers the task; payload: its process id (-1 unknown).
constexpr int RunningElsewhere = 11;
// The run was refused: the result database is damaged and was renamed aside; payload: the
// message for the user.
constexpr int DatabaseDamaged = 12;
// The run ended on a storage fault (full disk, read-only file or folder, I/O error, failed
// sync) and the task paused; the message is the task's TTaskInfo::FaultMessage.
constexpr int TaskFault = 13;
// The run was refused before it began (the task has no rules); the task log says why, and the
// task is stopped when the line is handled.
constexpr int NothingToRun = 14;

} // namespace tarvik::LineCode

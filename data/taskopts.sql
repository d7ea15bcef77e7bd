-- Per-task settings beyond the task row, shared by the main database and the task file template.
CREATE TABLE taskopts (
    tid INTEGER,
    name TEXT,
    value TEXT
);

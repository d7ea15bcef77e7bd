-- The task table shared by the main database and the task file template.
CREATE TABLE tasklib (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    cid INTEGER DEFAULT 0,
    info TEXT,
    dUrl TEXT,
    dUrlb TEXT,
    dUrle TEXT,
    charset INTEGER DEFAULT 0,
    bFull INTEGER DEFAULT 0,
    fDate TEXT,
    bDeleted INTEGER NOT NULL DEFAULT 0
);

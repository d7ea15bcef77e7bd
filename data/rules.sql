-- The rule table shared by the main database and the task file template.
CREATE TABLE rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tid INTEGER,
    fid INTEGER DEFAULT 0,
    rType INTEGER DEFAULT 0,
    rName TEXT,
    rlBegin TEXT,
    rlEnd TEXT,
    bExt TEXT,
    eExt TEXT,
    dHtml TEXT,
    kHtml TEXT,
    repChar TEXT,
    repText TEXT,
    bUrl INTEGER DEFAULT 0,
    bThunder INTEGER DEFAULT 0,
    bEntity INTEGER DEFAULT 0,
    bTrim INTEGER DEFAULT 0,
    rlSelType INTEGER DEFAULT 0,
    rlSelector TEXT
);
CREATE INDEX rules_tid_fid ON rules (tid, fid);
CREATE INDEX rules_fid ON rules (fid);

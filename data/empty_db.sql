-- The result database template data/empty_db.mdb: the page list of a task; `data` is made per
-- task from its rules. Result databases run in WAL mode, which the file itself remembers.
PRAGMA journal_mode = WAL;
CREATE TABLE urls (
    url TEXT,
    aCount INTEGER DEFAULT 0,
    vCount INTEGER DEFAULT 0
);
CREATE INDEX urls_url ON urls (url);

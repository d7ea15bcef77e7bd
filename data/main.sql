-- The main database data/main.mdb: task definitions, their rules and the category tree.
.read tasklib.sql
CREATE INDEX tasklib_cid ON tasklib (cid);
.read rules.sql
.read taskopts.sql
CREATE TABLE category (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fid INTEGER DEFAULT 0,
    name TEXT
);
CREATE INDEX category_fid ON category (fid);

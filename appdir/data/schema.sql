-- Tables of a parameter database. Jet compared text without regard to case, so the text keys
-- are declared COLLATE NOCASE. Column order matters: the editors insert rows without a column
-- list.
CREATE TABLE parameter (
    NUM TEXT COLLATE NOCASE,
    GroupNO TEXT COLLATE NOCASE,
    Name TEXT,
    Address INTEGER,
    CurValue NUMERIC,
    DefaultValue NUMERIC,
    Max NUMERIC,
    Min NUMERIC,
    Unit TEXT,
    Sign INTEGER,
    Width INTEGER,
    Input INTEGER,
    Rw INTEGER DEFAULT 0
);
CREATE TABLE ObjParameter (
    NUM TEXT COLLATE NOCASE,
    GroupNO TEXT COLLATE NOCASE,
    Name TEXT,
    Address INTEGER,
    CurValue NUMERIC,
    DefaultValue NUMERIC,
    Max NUMERIC,
    Min NUMERIC,
    Unit TEXT,
    Sign INTEGER,
    Width INTEGER,
    Input INTEGER,
    SubAddress INTEGER
);
CREATE TABLE selects (NUM TEXT COLLATE NOCASE, VALUE INTEGER, DESCRIPTION TEXT);
CREATE TABLE GROUPS (GroupNO TEXT COLLATE NOCASE, GroupName TEXT);
CREATE TABLE ObjGroups (GroupNO TEXT COLLATE NOCASE, GroupName TEXT);
CREATE TABLE CUSTOMS (NUM TEXT COLLATE NOCASE);

-- Tables of a parameter database. Jet compared text without regard to case, so the text keys
-- are declared COLLATE NOCASE. The editors name the columns of their parameter and GROUPS
-- inserts; CUSTOMS takes its rows without a column list, so it has exactly its one column. The
-- loader also reads an optional column Rw of parameter, non-zero for codes never written to the
-- drive; the delivered files do without it, and the editors' inserts leave it empty.
-- CurValue, DefaultValue, Max and Min hold values from -2147483648 to 4294967295.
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
    Input INTEGER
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
-- The loader asks for the options of every enumerated code by its NUM.
CREATE INDEX selects_num ON selects (NUM);
CREATE TABLE GROUPS (GroupNO TEXT COLLATE NOCASE, GroupName TEXT);
CREATE TABLE ObjGroups (GroupNO TEXT COLLATE NOCASE, GroupName TEXT);
CREATE TABLE CUSTOMS (NUM TEXT COLLATE NOCASE);

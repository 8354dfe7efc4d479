-- Veltara catalogue on SQLite. Runs at every start: creates what is missing and leaves existing
-- tables and data alone. AUTOINCREMENT keeps ids above 0 and never reuses one.
CREATE TABLE IF NOT EXISTS Standards (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    Code          TEXT    NOT NULL DEFAULT '',
    Title         TEXT    NOT NULL DEFAULT '',
    Category      TEXT,
    IsDimensional INTEGER NOT NULL DEFAULT 0,
    Status        TEXT,
    SourceKind    TEXT,
    SourceUrl     TEXT,
    PdfPath       TEXT,
    Notes         TEXT,
    UpdatedAt     TEXT
);
GO
CREATE TABLE IF NOT EXISTS Boxes (
    Id             INTEGER PRIMARY KEY AUTOINCREMENT,
    StandardId     INTEGER NOT NULL REFERENCES Standards(Id),
    BoxNumber      TEXT    NOT NULL DEFAULT '',
    LengthMm       REAL    NOT NULL DEFAULT 0,
    WidthMm        REAL    NOT NULL DEFAULT 0,
    HeightMm       REAL    NOT NULL DEFAULT 0,
    VolumeDm3      REAL,
    StandardAreaM2 REAL,
    MaxWeightKg    REAL,
    BoardGrade     TEXT,
    Notes          TEXT,
    UpdatedAt      TEXT
);
GO
-- The grid reads one standard's boxes: in id order they lie together in the table.
CREATE INDEX IF NOT EXISTS IX_Boxes_Standard ON Boxes(StandardId);
GO
-- The import finds a box by its sizes. StandardId comes last so that this index never looks
-- better than IX_Boxes_Standard for reading a whole standard.
CREATE INDEX IF NOT EXISTS IX_Boxes_Sizes ON Boxes(LengthMm, WidthMm, HeightMm, StandardId);
GO
-- Board profiles for the blank and its dieline: nominal thickness and allowances in mm, one row
-- per flute. The program fills an empty table with its defaults; NULL is a missing figure.
CREATE TABLE IF NOT EXISTS BoardProfiles (
    Flute             TEXT    NOT NULL PRIMARY KEY,
    SortOrder         INTEGER NOT NULL DEFAULT 0,
    ThicknessMm       REAL,
    Panel1AllowanceMm REAL,
    Panel2AllowanceMm REAL,
    Panel3AllowanceMm REAL,
    Panel4AllowanceMm REAL,
    EndAllowanceMm    REAL,
    FlapAllowanceMm   REAL,
    GlueFlapMm        REAL,
    SlotMm            REAL,
    Source            TEXT
);
GO
-- Grades of corrugated board for the stack strength check. The program adds the shipped rows that
-- are missing after this script and never overwrites one: figures the user entered stay.
CREATE TABLE IF NOT EXISTS BoardGrades (
    Grade      TEXT PRIMARY KEY,
    GradeClass TEXT NOT NULL DEFAULT '',
    Flute      TEXT NOT NULL DEFAULT '',
    EctKnM     REAL,
    BurstMpa   REAL,
    Source     TEXT NOT NULL DEFAULT ''
);
GO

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
-- Grades of corrugated board for the stack strength check. Rows are added when missing and never
-- overwritten: figures the user entered stay. An empty figure is one no source gives.
CREATE TABLE IF NOT EXISTS BoardGrades (
    Grade      TEXT PRIMARY KEY,
    GradeClass TEXT NOT NULL DEFAULT '',
    Flute      TEXT NOT NULL DEFAULT '',
    EctKnM     REAL,
    BurstMpa   REAL,
    Source     TEXT NOT NULL DEFAULT ''
);
GO
INSERT OR IGNORE INTO BoardGrades(Grade,GradeClass,Flute,EctKnM,BurstMpa,Source) VALUES
    ('Т11','1','',3.0,1.10,'ГОСТ 7376-89, табл. 2'),
    ('Т12','1','',3.0,1.30,'ГОСТ 7376-89, табл. 2'),
    ('Т13','1','',3.2,1.50,'ГОСТ 7376-89, табл. 2'),
    ('Т14','1','',3.6,1.70,'ГОСТ 7376-89, табл. 2'),
    ('Т15','1','',4.0,2.00,'ГОСТ 7376-89, табл. 2'),
    ('Т21','2','',NULL,0.70,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т22','2','',NULL,0.90,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т23','2','',NULL,1.10,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т24','2','',NULL,1.20,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т25','2','',NULL,1.30,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т26','2','',NULL,1.50,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('Т27','2','',NULL,1.70,'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    ('П31','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П32','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П33','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П34','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П35','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П36','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    ('П37','','',NULL,NULL,'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны');
GO

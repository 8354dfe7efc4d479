-- Veltara catalogue on SQL Server. Runs at every start: creates what is missing and leaves
-- existing tables and data alone.
IF OBJECT_ID(N'dbo.Standards', N'U') IS NULL
CREATE TABLE dbo.Standards (
    Id            int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Standards PRIMARY KEY,
    Code          nvarchar(100)  NOT NULL CONSTRAINT DF_Standards_Code DEFAULT N'',
    Title         nvarchar(1000) NOT NULL CONSTRAINT DF_Standards_Title DEFAULT N'',
    Category      nvarchar(400)  NULL,
    IsDimensional bit            NOT NULL CONSTRAINT DF_Standards_IsDimensional DEFAULT 0,
    Status        nvarchar(200)  NULL,
    SourceKind    nvarchar(100)  NULL,
    SourceUrl     nvarchar(2000) NULL,
    PdfPath       nvarchar(1000) NULL,
    Notes         nvarchar(max)  NULL,
    UpdatedAt     datetime2      NULL
);
GO
IF OBJECT_ID(N'dbo.Boxes', N'U') IS NULL
CREATE TABLE dbo.Boxes (
    Id             int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Boxes PRIMARY KEY,
    StandardId     int            NOT NULL CONSTRAINT FK_Boxes_Standards REFERENCES dbo.Standards(Id),
    BoxNumber      nvarchar(100)  NOT NULL CONSTRAINT DF_Boxes_BoxNumber DEFAULT N'',
    LengthMm       float          NOT NULL CONSTRAINT DF_Boxes_LengthMm DEFAULT 0,
    WidthMm        float          NOT NULL CONSTRAINT DF_Boxes_WidthMm DEFAULT 0,
    HeightMm       float          NOT NULL CONSTRAINT DF_Boxes_HeightMm DEFAULT 0,
    VolumeDm3      float          NULL,
    StandardAreaM2 float          NULL,
    MaxWeightKg    float          NULL,
    BoardGrade     nvarchar(100)  NULL,
    Notes          nvarchar(max)  NULL,
    UpdatedAt      datetime2      NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Boxes_Standard' AND object_id = OBJECT_ID(N'dbo.Boxes'))
CREATE INDEX IX_Boxes_Standard ON dbo.Boxes(StandardId, BoxNumber);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_Standards_Code' AND object_id = OBJECT_ID(N'dbo.Standards'))
CREATE INDEX IX_Standards_Code ON dbo.Standards(Code);
GO
-- Grades of corrugated board for the stack strength check. Rows are added when missing and never
-- overwritten: figures the user entered stay. An empty figure is one no source gives.
IF OBJECT_ID(N'dbo.BoardGrades', N'U') IS NULL
CREATE TABLE dbo.BoardGrades (
    Grade      nvarchar(50)  NOT NULL CONSTRAINT PK_BoardGrades PRIMARY KEY,
    GradeClass nvarchar(50)  NOT NULL CONSTRAINT DF_BoardGrades_GradeClass DEFAULT N'',
    Flute      nvarchar(20)  NOT NULL CONSTRAINT DF_BoardGrades_Flute DEFAULT N'',
    EctKnM     float         NULL,
    BurstMpa   float         NULL,
    Source     nvarchar(400) NOT NULL CONSTRAINT DF_BoardGrades_Source DEFAULT N''
);
GO
INSERT dbo.BoardGrades(Grade,GradeClass,Flute,EctKnM,BurstMpa,Source)
SELECT v.Grade,v.GradeClass,v.Flute,v.EctKnM,v.BurstMpa,v.Source FROM (VALUES
    (N'Т11',N'1',N'',CAST(3.0 AS float),CAST(1.10 AS float),N'ГОСТ 7376-89, табл. 2'),
    (N'Т12',N'1',N'',3.0,1.30,N'ГОСТ 7376-89, табл. 2'),
    (N'Т13',N'1',N'',3.2,1.50,N'ГОСТ 7376-89, табл. 2'),
    (N'Т14',N'1',N'',3.6,1.70,N'ГОСТ 7376-89, табл. 2'),
    (N'Т15',N'1',N'',4.0,2.00,N'ГОСТ 7376-89, табл. 2'),
    (N'Т21',N'2',N'',NULL,0.70,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т22',N'2',N'',NULL,0.90,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т23',N'2',N'',NULL,1.10,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т24',N'2',N'',NULL,1.20,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т25',N'2',N'',NULL,1.30,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т26',N'2',N'',NULL,1.50,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'Т27',N'2',N'',NULL,1.70,N'ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан'),
    (N'П31',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П32',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П33',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П34',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П35',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П36',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны'),
    (N'П37',N'',N'',NULL,NULL,N'ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны')
) AS v(Grade,GradeClass,Flute,EctKnM,BurstMpa,Source)
WHERE NOT EXISTS (SELECT 1 FROM dbo.BoardGrades g WHERE g.Grade = v.Grade);
GO

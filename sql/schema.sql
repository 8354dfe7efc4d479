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
-- Board profiles for the blank and its dieline: nominal thickness and allowances in mm, one row
-- per flute. The program fills an empty table with its defaults; NULL is a missing figure.
IF OBJECT_ID(N'dbo.BoardProfiles', N'U') IS NULL
CREATE TABLE dbo.BoardProfiles (
    Flute             nvarchar(20)   NOT NULL CONSTRAINT PK_BoardProfiles PRIMARY KEY,
    SortOrder         int            NOT NULL CONSTRAINT DF_BoardProfiles_SortOrder DEFAULT 0,
    ThicknessMm       float          NULL,
    Panel1AllowanceMm float          NULL,
    Panel2AllowanceMm float          NULL,
    Panel3AllowanceMm float          NULL,
    Panel4AllowanceMm float          NULL,
    EndAllowanceMm    float          NULL,
    FlapAllowanceMm   float          NULL,
    GlueFlapMm        float          NULL,
    SlotMm            float          NULL,
    Source            nvarchar(1000) NULL
);
GO
-- Grades of corrugated board for the stack strength check. The program adds the shipped rows that
-- are missing after this script and never overwrites one: figures the user entered stay.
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

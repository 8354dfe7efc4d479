-- Veltara catalogue on PostgreSQL. Runs at every start (the program holds an advisory lock
-- meanwhile, so two first starts do not create the same object at once): creates what is missing
-- and leaves existing objects and data alone. The database must use the UTF8 encoding; its
-- locale does not matter: text is folded and ordered by the functions below, the same on every
-- server, with an ICU collation for the case of every alphabet.
-- A desktop may log in as a member of the database's owner role: what this script creates then
-- belongs to the owner, not to that member, so every other member can use it too. The program
-- returns to its login role when the script has run.
DO $do$
DECLARE
    catalogue_owner name := (SELECT pg_get_userbyid(datdba) FROM pg_database
                             WHERE datname = current_database());
BEGIN
    IF catalogue_owner <> current_user AND pg_has_role(catalogue_owner, 'MEMBER') THEN
        BEGIN
            EXECUTE format('SET ROLE %I', catalogue_owner);
        EXCEPTION WHEN insufficient_privilege THEN
            -- A member granted the owner's rights without SET works with them as it is, once
            -- the owner's tables are there; it may not make them its own.
            IF to_regclass('standards') IS NULL OR to_regclass('boxes') IS NULL
               OR to_regclass('standardpdfs') IS NULL OR to_regclass('boardprofiles') IS NULL
               OR to_regclass('boardgrades') IS NULL THEN
                RAISE EXCEPTION 'Роль % не может действовать как владелец базы данных (%), а таблиц справочника ещё нет: первый запуск должен выполнить владелец или участник его роли с правом SET ROLE',
                    current_user, catalogue_owner;
            END IF;
        END;
    END IF;
END
$do$;
GO
CREATE COLLATION IF NOT EXISTS veltara_fold_icu (provider = icu, locale = 'und');
GO
-- Functions are created only when missing: a desktop that logs in as another role than the
-- catalogue's owner runs this script too, and may not replace them.
DO $do$
DECLARE
    -- The two functions the generated columns call name what they use with its schema (put in
    -- for @schema@): a restore of a dump runs with an empty search_path and computes those
    -- columns through them. A catalogue made before they did has them replaced by its owner.
    s text := quote_ident(current_schema());
    f record;
BEGIN
    FOR f IN SELECT * FROM (VALUES
        -- Lower case in every alphabet, whatever the database's own locale.
        ('veltara_fold(text)', $ddl$
        FUNCTION veltara_fold(t text) RETURNS text
        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
        AS $f$ SELECT lower(t COLLATE @schema@.veltara_fold_icu) COLLATE "C" $f$
        $ddl$),
        -- Sort key of a standard's code: numbers inside it compare as numbers (7376-89 before
        -- 34033-2016), the rest as folded text; trailing blanks do not count. Each run of digits
        -- is written as its length in three digits and the digits without leading zeros.
        ('veltara_natural_key(text)', $ddl$
        FUNCTION veltara_natural_key(t text) RETURNS text
        LANGUAGE sql IMMUTABLE PARALLEL SAFE
        AS $f$
            SELECT coalesce(string_agg(
                CASE WHEN m[1] ~ '^[0-9]'
                     THEN lpad(least(length(ltrim(m[1], '0')), 999)::text, 3, '0')
                          || ltrim(m[1], '0')
                     ELSE @schema@.veltara_fold(m[1]) END, '' ORDER BY n), '') COLLATE "C"
            FROM regexp_matches(rtrim(coalesce(t, ''), ' '), '[0-9]+|[^0-9]+', 'g')
                 WITH ORDINALITY AS r(m, n)
        $f$
        $ddl$)) AS v(signature, ddl)
    LOOP
        IF to_regprocedure(f.signature) IS NULL
           OR EXISTS (SELECT 1 FROM pg_proc
                      WHERE oid = to_regprocedure(f.signature)
                        AND strpos(prosrc, s || '.veltara_') = 0
                        AND pg_has_role(proowner, 'USAGE')) THEN
            EXECUTE 'CREATE OR REPLACE ' || replace(f.ddl, '@schema@', s);
        END IF;
    END LOOP;

    -- TRY_CONVERT(int, text): blanks around the number allowed, an optional sign, decimal
    -- digits; an empty or blank text (or a lone sign) is 0; anything else, or a value outside
    -- int, is NULL.
    IF to_regprocedure('veltara_try_int(text)') IS NULL THEN
        CREATE FUNCTION veltara_try_int(t text) RETURNS integer
        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
        AS $f$
            SELECT CASE
                WHEN s !~ '^[+-]?[0-9]*$' THEN NULL
                WHEN ltrim(s, '+-') = '' THEN 0
                WHEN length(ltrim(ltrim(s, '+-'), '0')) > 10 THEN NULL
                WHEN s::numeric BETWEEN -2147483648 AND 2147483647 THEN s::numeric::integer
            END
            FROM (SELECT btrim(t, ' ') AS s) AS x
        $f$;
    END IF;

    -- A search pattern of the catalogue's LIKE (%, _ and [sets], no escape character) as a
    -- folded PostgreSQL LIKE pattern; NULL when it holds a set, which only a regular expression
    -- can say (veltara_like_regex).
    IF to_regprocedure('veltara_like_pattern(text)') IS NULL THEN
        CREATE FUNCTION veltara_like_pattern(p text) RETURNS text
        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
        AS $f$
            SELECT CASE WHEN strpos(p, '[') > 0 THEN NULL
                        ELSE replace(veltara_fold(p), '\', '\\') END
        $f$;
    END IF;

    -- The same pattern as an anchored regular expression when it holds a set; NULL otherwise.
    -- An unclosed [ matches nothing; a range written backwards holds no character.
    IF to_regprocedure('veltara_like_regex(text)') IS NULL THEN
        CREATE FUNCTION veltara_like_regex(p text) RETURNS text
        LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
        AS $f$
        DECLARE
            s text := veltara_fold(p);
            n integer := length(s);
            i integer := 1;
            j integer;
            c text;
            a text;
            b text;
            body text;
            negated boolean;
            first boolean;
            closed boolean;
            result text := '^';
        BEGIN
            IF strpos(p, '[') = 0 THEN
                RETURN NULL;
            END IF;
            WHILE i <= n LOOP
                c := substr(s, i, 1);
                IF c = '%' THEN
                    result := result || '.*';
                ELSIF c = '_' THEN
                    result := result || '.';
                ELSIF c = '[' THEN
                    j := i + 1;
                    negated := false;
                    IF j <= n AND substr(s, j, 1) = '^' THEN
                        negated := true;
                        j := j + 1;
                    END IF;
                    body := '';
                    first := true;
                    closed := false;
                    WHILE j <= n LOOP
                        a := substr(s, j, 1);
                        IF a = ']' AND NOT first THEN
                            closed := true;
                            EXIT;
                        END IF;
                        IF j + 2 <= n AND substr(s, j + 1, 1) = '-'
                           AND substr(s, j + 2, 1) <> ']' THEN
                            b := substr(s, j + 2, 1);
                            IF a <= b COLLATE "C" THEN
                                body := body || CASE WHEN strpos(']\^-[', a) > 0 THEN '\' ELSE '' END
                                        || a || '-'
                                        || CASE WHEN strpos(']\^-[', b) > 0 THEN '\' ELSE '' END
                                        || b;
                            END IF;
                            j := j + 3;
                        ELSE
                            body := body || CASE WHEN strpos(']\^-[', a) > 0 THEN '\' ELSE '' END
                                    || a;
                            j := j + 1;
                        END IF;
                        first := false;
                    END LOOP;
                    IF NOT closed THEN
                        RETURN '(?!)';
                    END IF;
                    IF body = '' THEN
                        result := result || CASE WHEN negated THEN '.' ELSE '(?!)' END;
                    ELSE
                        result := result || '[' || CASE WHEN negated THEN '^' ELSE '' END
                                  || body || ']';
                    END IF;
                    i := j;
                ELSIF strpos('.^$*+?()[]{}|\', c) > 0 THEN
                    result := result || '\' || c;
                ELSE
                    result := result || c;
                END IF;
                i := i + 1;
            END LOOP;
            RETURN result || '$';
        END
        $f$;
    END IF;

    -- SQL Server's sysdatetime(), so the catalogue's statements keep their form.
    IF to_regprocedure('sysdatetime()') IS NULL THEN
        CREATE FUNCTION sysdatetime() RETURNS timestamp
        LANGUAGE sql STABLE PARALLEL SAFE
        AS $f$ SELECT localtimestamp $f$;
    END IF;
END
$do$;
GO
-- Ids come from identity columns, so they start at 1 and no standard has the id 0. The *Fold and
-- *Key columns are kept by the server from the texts: searches and sorts read them instead of
-- folding every row at every keystroke.
CREATE TABLE IF NOT EXISTS Standards (
    Id            integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Code          text     NOT NULL DEFAULT '',
    Title         text     NOT NULL DEFAULT '',
    Category      text,
    IsDimensional smallint NOT NULL DEFAULT 0,
    Status        text,
    SourceKind    text,
    SourceUrl     text,
    PdfPath       text,
    Notes         text,
    UpdatedAt     timestamp,
    CodeFold      text COLLATE "C" GENERATED ALWAYS AS (veltara_fold(Code)) STORED,
    TitleFold     text COLLATE "C" GENERATED ALWAYS AS (veltara_fold(Title)) STORED,
    CodeKey       text COLLATE "C" GENERATED ALWAYS AS (veltara_natural_key(Code)) STORED
);
GO
CREATE TABLE IF NOT EXISTS Boxes (
    Id             integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    StandardId     integer          NOT NULL REFERENCES Standards(Id),
    BoxNumber      text             NOT NULL DEFAULT '',
    LengthMm       double precision NOT NULL DEFAULT 0,
    WidthMm        double precision NOT NULL DEFAULT 0,
    HeightMm       double precision NOT NULL DEFAULT 0,
    VolumeDm3      double precision,
    StandardAreaM2 double precision,
    MaxWeightKg    double precision,
    BoardGrade     text,
    Notes          text,
    UpdatedAt      timestamp,
    BoxNumberFold  text COLLATE "C" GENERATED ALWAYS AS (veltara_fold(BoxNumber)) STORED,
    BoxNumberInt   integer          GENERATED ALWAYS AS (veltara_try_int(BoxNumber)) STORED,
    BoardGradeFold text COLLATE "C" GENERATED ALWAYS AS (rtrim(veltara_fold(BoardGrade), ' ')) STORED
);
GO
-- Indexes are looked up before they are created: CREATE INDEX IF NOT EXISTS locks the table
-- first, and would wait for another desktop's import to commit before finding the index there.
-- The import finds a box by its sizes (IX_Boxes_Sizes).
DO $do$
BEGIN
    IF to_regclass('ix_boxes_standard') IS NULL THEN
        CREATE INDEX IX_Boxes_Standard ON Boxes(StandardId);
    END IF;
    IF to_regclass('ix_boxes_sizes') IS NULL THEN
        CREATE INDEX IX_Boxes_Sizes ON Boxes(StandardId, LengthMm, WidthMm, HeightMm);
    END IF;
END
$do$;
GO
-- The PDF attached to a standard, for every desktop of the shared catalogue: each keeps a copy in
-- its own data/pdfs (the path Standards.PdfPath names) and renews it when the hash here differs.
CREATE TABLE IF NOT EXISTS StandardPdfs (
    StandardId integer   PRIMARY KEY REFERENCES Standards(Id),
    Content    bytea     NOT NULL,
    Sha256     text      NOT NULL,
    UpdatedAt  timestamp NOT NULL DEFAULT now()
);
GO
-- Board profiles for the blank and its dieline. Filled with defaults on first use; the user's
-- edits stay. A NULL figure is one the catalogue lacks: no blank is drawn from it.
CREATE TABLE IF NOT EXISTS BoardProfiles (
    Flute             text COLLATE "C" PRIMARY KEY,
    SortOrder         integer NOT NULL DEFAULT 0,
    ThicknessMm       double precision,
    Panel1AllowanceMm double precision,
    Panel2AllowanceMm double precision,
    Panel3AllowanceMm double precision,
    Panel4AllowanceMm double precision,
    EndAllowanceMm    double precision,
    FlapAllowanceMm   double precision,
    GlueFlapMm        double precision,
    SlotMm            double precision,
    Source            text
);
GO
-- Grades of corrugated board for the stack strength check. The program adds the shipped rows that
-- are missing after this script and never overwrites one: figures the user entered stay. Grades
-- order by code point, as on SQLite.
CREATE TABLE IF NOT EXISTS BoardGrades (
    Grade      text COLLATE "C" PRIMARY KEY,
    GradeClass text NOT NULL DEFAULT '',
    Flute      text NOT NULL DEFAULT '',
    EctKnM     double precision,
    BurstMpa   double precision,
    Source     text NOT NULL DEFAULT ''
);
GO

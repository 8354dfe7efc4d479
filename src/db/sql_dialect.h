#pragma once

#include "db/db_connection.h"

#include <QString>
#include <functional>
#include <vector>

// The catalogue's statements in the form of each backend. The SQL Server texts are the
// program's original statements, unchanged; the SQLite and PostgreSQL texts give the same rows in
// the same order there: text compared and searched without regard to case in every alphabet
// (SQLite: the functions of sqlite_functions.h; PostgreSQL: the functions and folded columns of
// sql/schema.postgres.sql), NULLs first in ascending order as on SQL Server, standard codes in
// natural order (numbers inside them as numbers), and ties broken by Id.
class SqlDialect {
public:
    explicit SqlDialect(DbBackend backend) : m_backend(backend) {}
    DbBackend backend() const { return m_backend; }

    QString schemaScriptName() const; // a resourcePath name
    QString databaseExists() const;   // SQL Server only
    QString createDatabase() const;   // SQL Server only
    QString countStandards() const;
    QString countBoxes() const; // of one standard: one parameter, the standard's id
    QString insertStandard() const;
    QString standardIdByCode() const;
    QString standardKindByCode() const; // Id and IsDimensional of the standard with a code
    QString insertBox() const;
    QString standardsList(bool ascending) const;
    QString standardById() const;
    QString boxesList(const QString& orderBy) const;
    QString attachPdf() const;
    QString mergeBox() const; // SQL Server form; the others run mergeBox() below their own way

    // ORDER BY text of the box grid for a sort column name ("" and "Номер": number order).
    QString boxesOrderBy(const QString& sortField, bool ascending) const;

    // Inserts the box or, when a box of this standard with this number and these sizes exists,
    // renews its volume and UpdatedAt.
    void mergeBox(DbConnection& connection, int standardId, const QString& number, double length,
                  double width, double height, double volume) const;
    // Several boxes, in order, each merged as mergeBox merges it (a box listed twice is added,
    // then renewed); on PostgreSQL in one pipeline.
    struct BoxValues {
        QString number;
        double length = 0, width = 0, height = 0, volume = 0;
    };
    void mergeBoxes(DbConnection& connection, int standardId,
                    const std::vector<BoxValues>& boxes) const;

    // Inside the import's transaction, before its first merge: on PostgreSQL, waits for any other
    // import into the same standard to end (so each box is merged once) and tells the other
    // desktops, when the transaction commits, that the standard's boxes changed. While it waits
    // it calls `waiting` every tenth of a second (the window stays painted and says why); after
    // kLockWaitMs it gives up with a message.
    void beginBoxMerge(DbConnection& connection, int standardId,
                       const std::function<void()>& waiting = {}) const;
    // The longest wait for another desktop's import, seed or schema script.
    static constexpr int kLockWaitMs = 5 * 60 * 1000;
    // Inside the transaction that attaches a PDF, first: on PostgreSQL, refuses at once while
    // another desktop attaches one to the same standard (its row would hold this one's update).
    void lockForPdfAttach(DbConnection& connection, int standardId) const;
    // After a PDF was attached: tells the other desktops on PostgreSQL.
    void announcePdfAttached(DbConnection& connection, int standardId) const;
    // After board grades or profiles were saved: tells the other desktops on PostgreSQL.
    void announceFiguresChanged(DbConnection& connection) const;

    // PostgreSQL keeps each standard's PDF in the catalogue too (table StandardPdfs), so that a
    // PDF attached on one desktop reaches the others; the statements are empty elsewhere
    // (?: standard id, the bytes, SHA-256 in hex).
    bool keepsPdfContent() const { return m_backend == DbBackend::Postgres; }
    QString storePdfContent() const;
    // The names in BoardGrades; one grade added unless present (grade, class, flute, ECT, burst,
    // source).
    QString boardGradeNames() const;
    QString insertMissingBoardGrade() const;
    QString pdfContentHash() const; // ?: standard id
    QString pdfContent() const;     // ?: standard id; the bytes and their SHA-256

    // Inside the seed's transaction, before the check for an empty catalogue: on PostgreSQL and
    // SQL Server, waits for another first start's seed to end. (On SQLite the transaction itself
    // holds the write lock from its start.)
    void lockForSeed(DbConnection& connection) const;
    // Around the schema script: on PostgreSQL, one program at a time creates objects.
    void lockSchema(DbConnection& connection) const;
    void unlockSchema(DbConnection& connection) const;

private:
    QString table(const char* name) const;
    DbBackend m_backend;
};

// The PostgreSQL channel on which desktops tell each other of changes; the payload is
// "boxes:<standard id>" or "pdf:<standard id>".
inline constexpr char16_t kCatalogueChannel[] = u"veltara_catalogue";

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file replaced as a whole: the bytes go to a temporary file in the same folder, which takes
// the final name only once every write, the flush and the sync to disk have succeeded. A reader
// finds either the earlier file, untouched, or the complete new one; a failure at any step
// removes the temporary file and throws FileError with the system's reason.
//
// QSaveFile is not enough here: it renames a file whose last buffered bytes failed to reach the
// disk (a full disk gives an empty file, reported as success), ignores a failed sync, and its
// temporary name adds seven characters to the final one, so a name near the 255-character limit
// cannot be replaced at all. The temporary name here is short and fixed in length.
//
// What cannot be replaced is written in place: a named pipe or a device, and the caller's own
// descriptor named as /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N (written through a
// copy of it, so a `>>` keeps what the file held). A pipe that no program reads is refused at
// once, and a reader that goes away fails the write; neither stops the program.
//
// A file this user may write but not replace (its folder takes no new file, or the folder's
// sticky bit keeps another user's file from being renamed over) is written in place, as a plain
// write would: the caller that made it ready expects it to be written. Its room is reserved
// first where the file system can (not NFS v3 or FUSE, nor a copy-on-write one that needs new
// blocks for every write), so a full disk refuses before the earlier bytes change.
class AtomicFile {
public:
    // `path` relative to the current folder, or absolute; a symbolic link is followed, so the
    // file it points at is replaced and the link stays.
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // abandons the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void open();
    void write(const QByteArray& bytes);
    void commit();

    QString fileName() const { return m_final; }

private:
    [[noreturn]] void fail(const QString& reason);
    void abandon();
    void openDirectly();

    QString m_final;
    QFile m_temp;
    bool m_committed = false;
    bool m_direct = false;     // m_temp is the final file itself
    int m_descriptor = -1;     // the caller's descriptor the path names
    qint64 m_directStart = -1; // a regular file written in place at its end: its length before
    bool m_inPlace = false;    // no temporary file could be made: the bytes wait in m_pending
    QByteArray m_pending;
};

// Removes from `folder` the temporary files of writes a killed program never finished (a frozen
// PDF attach ended from the task manager). Only those a day old: another copy of the program on
// the same folder may be writing a fresh one.
void removeStaleTemporaryFiles(const QString& folder);

// Creates the folder that is to hold the file at `path` (and its parents); throws FileError
// naming the folder when it cannot be made.
void makeFolderOf(const QString& path);

// The whole of `bytes` as the file at `path`, by AtomicFile.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
// The same for a file the user asked for: a failure's message begins "Не удалось записать".
void saveFileAtomically(const QString& path, const QByteArray& bytes);

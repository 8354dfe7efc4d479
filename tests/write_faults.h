#pragma once

// Writes that fail the way they fail on a full disk, for tests of what a failed write leaves.
#include <QString>
#include <sys/resource.h>

// A tmpfs of a few kilobytes, mounted in a mount namespace of the calling thread's own, so the
// rest of the machine never sees it. Needs root (CAP_SYS_ADMIN); without it isMounted() is false
// and reason() says why. fill() takes every free byte, so the next write fails with ENOSPC.
class SmallTmpfs {
public:
    // Mounts on `mountPoint` (an existing folder, hidden while mounted) or on a new empty folder.
    explicit SmallTmpfs(const QString& mountPoint = {}, int kib = 256);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + u'/' + name; }
    // Fills the file system with a file of its own; whether it is full now.
    bool fill();
    // Removes that file again.
    void unfill();
    // Mounts it again read-only: every write fails with EROFS, for root too.
    bool makeReadOnly();
    // Mounts the file `source` (elsewhere, writable) onto the file `name` of this one: a file
    // that can be written in a folder that takes no new file.
    bool bindFile(const QString& name, const QString& source);

private:
    QString m_path;
    QString m_reason;
    bool m_mounted = false;
    bool m_madeFolder = false;
};

// For its lifetime no file of this process grows past `bytes`: a write beyond fails with EFBIG
// (the signal SIGXFSZ that comes with it is ignored), as a write to a full disk fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
};

// Every name in the folder, hidden ones included.
QStringList filesIn(const QString& folder);

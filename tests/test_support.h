#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A program folder of its own for one test: a temporary folder holding the program's sql/ and
// data/seed.json from the source tree, made the program folder for the test's lifetime.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withProgramFiles = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    void remove(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readAll(const QString& path);
QString sourcePath(const QString& relative);
QString fixturePath(const QString& relative);

// Startup log lines (without the byte order mark), split at CR LF.
QStringList startupLogLines(const TempProgramFolder& folder);

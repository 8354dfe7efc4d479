#pragma once

#include <QString>
#include <QVector>

// A reader of Windows profile (INI) files with the rules of the Windows profile functions:
// section and key names match without regard to case, blanks around a value are dropped, one pair
// of enclosing double or single quotes is removed, a value is cut at 2047 characters, and a
// missing file, section or key gives the default. A key present with an empty value is empty.
// Backslashes are ordinary characters (paths are written with them). The text is UTF-8 or UTF-16
// with a byte-order mark; a line that is no UTF-8 is read as Windows-1251.
class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    IniFile() = default;
    // A file that is there but cannot be read gives the defaults too, and says why in `error`.
    static IniFile load(const QString& path, QString* error = nullptr);
    static IniFile parse(const QByteArray& bytes);

    QString readString(const QString& section, const QString& key, const QString& fallback) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QVector<Section> m_sections;
};

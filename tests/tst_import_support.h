#pragma once
// Workbooks made by the import tests: real .xlsx files through libxlsxwriter, zip packages
// written part by part through libzip where a test needs XML no writer produces, and .xls files
// written record by record where a test needs records of its own choosing.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <cstring>
#include <xlsxwriter.h>
#include <zip.h>

// One list of values per sheet row from row 1: a QString is written as text, a number as a
// number, an invalid QVariant leaves the cell out.
using SheetRows = QList<QVariantList>;

inline bool writeXlsx(const QString& path, const SheetRows& rows, int firstColumn = 1,
                      bool inlineStrings = false) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE; // that mode writes inline
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            const auto col = static_cast<lxw_col_t>(firstColumn - 1 + c);
            if (v.typeId() == QMetaType::QString)
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), col,
                                       v.toString().toUtf8().constData(), nullptr);
            else if (v.isValid())
                worksheet_write_number(sheet, static_cast<lxw_row_t>(r), col, v.toDouble(),
                                       nullptr);
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

struct ZipMember {
    QByteArray name;
    QByteArray content;
    bool stored = false; // kept uncompressed, so a test can find and spoil its bytes
};

inline bool writeZip(const QString& path, const QList<ZipMember>& members) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const ZipMember& m : members) {
        zip_source_t* source = zip_source_buffer(zip, m.content.constData(),
                                                 static_cast<zip_uint64_t>(m.content.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, m.name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                 m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    return zip_close(zip) == 0; // reads the buffers, which live until here
}

// The parts of a minimal workbook around one worksheet part, as Excel names them.
inline QList<ZipMember> minimalPackage(const QByteArray& sheetXml,
                                       const QByteArray& sharedStringsXml = {}) {
    const QByteArray ns =
        R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
        R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QList<ZipMember> parts{
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" +
             rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         "<workbook" + ns +
             R"(><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" +
             rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)" +
             R"(<Relationship Id="rId2" Type=")" + rel +
             R"(sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    if (!sharedStringsXml.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStringsXml});
    return parts;
}

// Little-endian fields of .xls records and compound files.
inline QByteArray le16(quint32 v) {
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    return QByteArray(b, 2);
}
inline QByteArray le32(quint32 v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
inline QByteArray leDouble(double v) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

inline QByteArray biffRecord(quint16 type, const QByteArray& body) {
    return le16(type) + le16(quint32(body.size())) + body;
}

// A BIFF8 string in UTF-16: 16-bit length, or 8-bit as sheet names have it.
inline QByteArray biffText(const QString& text, bool shortLength = false) {
    const QByteArray length =
        shortLength ? QByteArray(1, char(text.size())) : le16(quint32(text.size()));
    return length + '\x01' +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A cell record at a 0-based row and column, format 0, then `value`.
inline QByteArray biffCell(quint16 type, int row, int column, const QByteArray& value = {}) {
    return biffRecord(type, le16(quint32(row)) + le16(quint32(column)) + le16(0) + value);
}

struct XlsSheet {
    QByteArray name; // as BOUNDSHEET holds it after its type: biffText(name, true) in BIFF8
    quint8 type = 0; // 0 worksheet, 2 chart
    QByteArray records;
    quint8 visibility = 0; // 0 visible, 1 hidden, 2 very hidden
};

// A workbook stream (BIFF8, or BIFF5 with version 0x0500): BOF, `globals`, a BOUNDSHEET per
// sheet, EOF, then each sheet's records between a BOF and an EOF of its own.
inline QByteArray xlsWorkbook(const QByteArray& globals, const QList<XlsSheet>& sheets,
                              quint16 version = 0x0600) {
    const auto bof = [&](quint16 type) {
        return biffRecord(0x0809, le16(version) + le16(type) +
                                      QByteArray(version == 0x0600 ? 12 : 4, '\0'));
    };
    const QByteArray eof = biffRecord(0x000A, {});
    qsizetype offset = bof(5).size() + globals.size() + eof.size();
    for (const XlsSheet& s : sheets)
        offset += 10 + s.name.size();
    QByteArray book = bof(5) + globals, substreams;
    for (const XlsSheet& s : sheets) {
        book += biffRecord(0x0085, le32(quint32(offset + substreams.size())) + char(s.visibility) +
                                       char(s.type) + s.name);
        substreams += bof(s.type == 2 ? 0x20 : 0x10) + s.records + eof;
    }
    return book + eof + substreams;
}

// A compound file whose root storage holds the one stream `name`. A stream shorter than 4096
// bytes goes to the mini stream, as Office keeps small workbooks. The sectors in order: DIFAT
// sectors (when the FAT takes more than the 109 sectors the header lists), FAT, directory, mini
// FAT, then the stream or the mini stream.
inline QByteArray compoundFile(const QString& name, const QByteArray& stream,
                               qsizetype sectorSize = 512) {
    constexpr quint32 endOfChain = 0xFFFFFFFE, unused = 0xFFFFFFFF;
    const bool mini = stream.size() < 4096;
    const QByteArray data =
        mini ? stream.leftJustified((stream.size() + 63) / 64 * 64, '\0') : stream;
    const qsizetype perSector = sectorSize / 4;
    const qsizetype dataSectors = (data.size() + sectorSize - 1) / sectorSize;
    qsizetype fat = 1, difat = 0;
    while (fat * perSector < difat + fat + 2 + dataSectors) {
        ++fat;
        difat = fat > 109 ? (fat - 109 + perSector - 2) / (perSector - 1) : 0;
    }
    const qsizetype directory = difat + fat, first = directory + 2;
    QList<quint32> table(fat * perSector, unused);
    for (qsizetype i = 0; i < difat + fat; ++i)
        table[i] = i < difat ? 0xFFFFFFFC : 0xFFFFFFFD;
    table[directory] = table[directory + 1] = endOfChain;
    for (qsizetype i = 0; i < dataSectors; ++i)
        table[first + i] = i + 1 < dataSectors ? quint32(first + i + 1) : endOfChain;

    QByteArray file =
        QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0') + le16(0x3E) +
        le16(sectorSize == 512 ? 3 : 4) + le16(0xFFFE) + le16(sectorSize == 512 ? 9 : 12) +
        le16(6) + QByteArray(6, '\0') + le32(sectorSize == 512 ? 0 : 1) + le32(quint32(fat)) +
        le32(quint32(directory)) + le32(0) + le32(4096) + le32(quint32(directory + 1)) + le32(1) +
        le32(difat ? 0 : endOfChain) + le32(quint32(difat));
    for (qsizetype i = 0; i < 109; ++i)
        file += le32(i < fat ? quint32(difat + i) : unused);
    file = file.leftJustified(sectorSize, '\0');
    for (qsizetype k = 0; k < difat; ++k) {
        for (qsizetype j = 0; j < perSector - 1; ++j) {
            const qsizetype i = 109 + k * (perSector - 1) + j;
            file += le32(i < fat ? quint32(difat + i) : unused);
        }
        file += le32(k + 1 < difat ? quint32(k + 1) : endOfChain);
    }
    for (const quint32 next : table)
        file += le32(next);
    const auto entry = [](const QString& entryName, char type, quint32 child, quint32 start,
                          qsizetype size) {
        return (QByteArray(reinterpret_cast<const char*>(entryName.utf16()), entryName.size() * 2)
                    .leftJustified(64, '\0') +
                le16(quint32(entryName.size() + 1) * 2) + type + '\x01' + le32(unused) +
                le32(unused) + le32(child))
                   .leftJustified(116, '\0') +
               le32(start) + le32(quint32(size)) + le32(0);
    };
    file += (entry(QStringLiteral("Root Entry"), 5, 1, mini ? quint32(first) : endOfChain,
                   mini ? data.size() : 0) +
             entry(name, 2, unused, mini ? 0 : quint32(first), stream.size()))
                .leftJustified(sectorSize, '\0');
    const qsizetype miniSectors = mini ? data.size() / 64 : 0;
    for (qsizetype i = 0; i < perSector; ++i)
        file +=
            le32(i < miniSectors ? (i + 1 < miniSectors ? quint32(i + 1) : endOfChain) : unused);
    return file + data.leftJustified(dataSectors * sectorSize, '\0');
}

// Runs a script with Debian's python, where the writer libraries of the tests live
// (python3-openpyxl, python3-xlwt). Returns what went wrong, or an empty text.
inline QString runPython(const QString& script, const QStringList& arguments = {}) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(120000))
        return QStringLiteral("python: ") + python.errorString();
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QString::fromUtf8(python.readAllStandardError());
    return QString();
}

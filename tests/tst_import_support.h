#pragma once
// Workbooks made by the import tests: real .xlsx files through libxlsxwriter, and zip packages
// written part by part through libzip where a test needs XML no writer produces.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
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

#include "load/catalog_boxes.h"

#include "base/text_rules.h"

#include <QHash>

namespace {
QString boxesQuery(DbBackend backend) {
    // Only SQL Server keeps the catalogue in a named schema.
    const QString prefix = backend == DbBackend::SqlServer ? QStringLiteral("dbo.") : QString();
    return QStringLiteral("SELECT b.Id,b.StandardId,s.Code,b.BoxNumber,b.LengthMm,b.WidthMm,"
                          "b.HeightMm,b.BoardGrade FROM ") +
           prefix + QStringLiteral("Boxes b JOIN ") + prefix +
           QStringLiteral("Standards s ON s.Id=b.StandardId WHERE s.IsDimensional=1");
}

double number(const DbRows& rows, int row, int column) {
    return rows.value(row, column).toDouble(); // NULL reads as 0
}
} // namespace

std::vector<CatalogBox> loadCatalogBoxes(DbConnection& connection) {
    DbRows rows;
    connection.select(boxesQuery(connection.backend()), {}, rows);
    std::vector<CatalogBox> boxes;
    boxes.reserve(std::size_t(rows.rows));
    // One designation per standard, shared by its boxes.
    QHash<int, QString> designations;
    for (int r = 0; r < rows.rows; ++r) {
        CatalogBox box;
        box.boxId = rows.value(r, 0).toInt();
        box.standardId = rows.value(r, 1).toInt();
        auto designation = designations.find(box.standardId);
        if (designation == designations.end())
            designation = designations.insert(box.standardId,
                                              QStringLiteral("ГОСТ ") + rows.text(r, 2).toString());
        box.gost = *designation;
        box.number = rows.value(r, 3).toString();
        box.length = number(rows, r, 4);
        box.width = number(rows, r, 5);
        box.height = number(rows, r, 6);
        box.boardGrade = trimControl(rows.value(r, 7).toString());
        boxes.push_back(std::move(box));
    }
    return boxes;
}

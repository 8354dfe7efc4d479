// The exported dieline files, read back by readers that share no code with the writers: ezdxf for
// DXF, rsvg-convert for SVG, pdfinfo and pdftoppm for PDF, and a small CF2 parser here.
#include "base/errors.h"
#include "box/blank_geometry.h"
#include "box/board_profile.h"
#include "box/dieline.h"
#include "box/dieline_cf2.h"
#include "box/dieline_dxf.h"
#include "box/dieline_paint.h"
#include "box/dieline_pdf.h"
#include "box/dieline_svg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>

Q_DECLARE_METATYPE(BoxSizeMm)

namespace {
const char* const kDebianPython = "/usr/bin/python3";

// Reads a DXF file with ezdxf and prints what the test checks, as JSON.
const char* const kEzdxfReader = R"(
import json, sys
import ezdxf
from ezdxf import bbox
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
entities = list(msp)
lengths = {}
for e in entities:
    if e.dxftype() == "LINE":
        lengths[e.dxf.layer] = lengths.get(e.dxf.layer, 0.0) + (e.dxf.end - e.dxf.start).magnitude
keys = [(e.dxf.layer,) + tuple(sorted([tuple(e.dxf.start), tuple(e.dxf.end)]))
        for e in entities if e.dxftype() == "LINE"]
drawing = [e for e in entities if e.dxf.layer in ("CUT", "CREASE")]
box = bbox.extents(drawing)
every = bbox.extents([e for e in entities if e.dxftype() == "LINE"])
print(json.dumps({
    "headerExtents": [list(doc.header["$EXTMIN"])[:2], list(doc.header["$EXTMAX"])[:2]],
    "lineExtents": [[every.extmin.x, every.extmin.y], [every.extmax.x, every.extmax.y]],
    "version": doc.dxfversion,
    "units": doc.units,
    "errors": len(auditor.errors),
    "layers": {l.dxf.name: [l.color, l.dxf.linetype] for l in doc.layers},
    "entityLayers": sorted({e.dxf.layer for e in entities}),
    "types": sorted({e.dxftype() for e in entities}),
    "lengths": lengths,
    "repeatedLines": len(keys) - len(set(keys)),
    "min": [box.extmin.x, box.extmin.y],
    "max": [box.extmax.x, box.extmax.y],
}))
)";

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning().noquote() << program << arguments << p.readAllStandardError();
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bounding box of the pixels that are clearly red (cut lines), in pixels.
QRect redBounds(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

BlankGeometry blank(const QString& flute, BoxSizeMm inner) {
    return computeBlankGeometry(inner, *findBoardProfile(defaultBoardProfiles(), flute));
}
} // namespace

class TestDielineExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dxfReadByEzdxf_data();
    void dxfReadByEzdxf();
    void svgRenderedAtTrueSize();
    void pdfHoldsTheBlankAtOneToOne();
    void pdfRefusesAPageTooLarge();
    void cf2LinesReadBack();

private:
    QTemporaryDir m_dir;
};

void TestDielineExport::initTestCase() {
    QVERIFY(m_dir.isValid());
    for (const char* tool : {"/usr/bin/rsvg-convert", "/usr/bin/pdfinfo", "/usr/bin/pdftoppm"})
        QVERIFY2(QFile::exists(QLatin1String(tool)), tool);
    QVERIFY2(run(QLatin1String(kDebianPython), {"-c", "import ezdxf; print(1)"}).trimmed() == "1",
             "python3-ezdxf is not installed");
}

void TestDielineExport::dxfReadByEzdxf_data() {
    QTest::addColumn<QString>("flute");
    QTest::addColumn<BoxSizeMm>("inner");
    QTest::newRow("B 380×285×190") << "B" << BoxSizeMm{380, 285, 190};
    QTest::newRow("BC 253×253×190") << "BC" << BoxSizeMm{253, 253, 190};
    QTest::newRow("E 120.5×80.25×70") << "E" << BoxSizeMm{120.5, 80.25, 70};
}

void TestDielineExport::dxfReadByEzdxf() {
    QFETCH(QString, flute);
    QFETCH(BoxSizeMm, inner);
    const Dieline d = buildDieline(blank(flute, inner));
    const QString path = m_dir.filePath(flute + QStringLiteral(".dxf"));
    write(path, dielineDxf(d));
    const QByteArray out = run(QLatin1String(kDebianPython),
                               {QStringLiteral("-c"), QLatin1String(kEzdxfReader), path});
    const QJsonObject r = QJsonDocument::fromJson(out).object();
    QVERIFY2(!r.isEmpty(), out.constData());
    QCOMPARE(r["version"].toString(), QStringLiteral("AC1009")); // R12
    QCOMPARE(r["units"].toInt(), 4);                             // millimetres
    QCOMPARE(r["errors"].toInt(), 0);
    QCOMPARE(r["repeatedLines"].toInt(), 0); // a cutting table or plotter would draw one twice
    const QJsonObject layers = r["layers"].toObject();
    QCOMPARE(layers["CUT"].toArray(), (QJsonArray{1, "CONTINUOUS"}));
    QCOMPARE(layers["CREASE"].toArray(), (QJsonArray{5, "CONTINUOUS"}));
    QCOMPARE(layers["DIMENSIONS"].toArray(), (QJsonArray{3, "CONTINUOUS"}));
    QCOMPARE(r["entityLayers"].toArray(), (QJsonArray{"CREASE", "CUT", "DIMENSIONS"}));
    QCOMPARE(r["types"].toArray(), (QJsonArray{"LINE", "TEXT"}));
    // Cut and crease lines span exactly the blank.
    const QJsonArray min = r["min"].toArray(), max = r["max"].toArray();
    QCOMPARE(min[0].toDouble(), 0.0);
    QCOMPARE(min[1].toDouble(), 0.0);
    QVERIFY(std::abs(max[0].toDouble() - d.lengthMm) < 1e-9);
    QVERIFY(std::abs(max[1].toDouble() - d.widthMm) < 1e-9);
    // The header's extents are those of the whole drawing, the dimensions beside the blank too.
    QCOMPARE(r["headerExtents"], r["lineExtents"]);
    QVERIFY(r["headerExtents"].toArray()[0].toArray()[1].toDouble() < -40);
    // The summed lengths per layer are the core's.
    const QJsonObject lengths = r["lengths"].toObject();
    QVERIFY(std::abs(lengths["CUT"].toDouble() - totalLength(d.cuts)) < 1e-6);
    QVERIFY(std::abs(lengths["CREASE"].toDouble() - totalLength(d.creases)) < 1e-6);
}

void TestDielineExport::svgRenderedAtTrueSize() {
    const Dieline d = buildDieline(blank(QStringLiteral("B"), {380, 285, 190}));
    // A box number may hold any character; the file stays XML.
    const QString title = QStringLiteral("ГОСТ 16535-95 №2&<3> B");
    const QByteArray svg = dielineSvg(d, title);
    QXmlStreamReader xml(svg);
    QString readTitle;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title")
            readTitle = xml.readElementText();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(readTitle, title);
    QVERIFY(svg.contains("width=\"1372mm\""));
    QVERIFY(svg.contains("height=\"484mm\""));
    QVERIFY(svg.contains("viewBox=\"0 0 1372 484\""));
    const QString path = m_dir.filePath(QStringLiteral("blank.svg"));
    write(path, svg);
    // At 50.8 dots per inch one millimetre is two pixels.
    const QString png = m_dir.filePath(QStringLiteral("svg.png"));
    run(QStringLiteral("rsvg-convert"),
        {"-f", "png", "-d", "50.8", "-p", "50.8", "-b", "white", "-o", png, path});
    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), 2744);
    QCOMPARE(image.height(), 968);
    // The cut outline reaches the edges of the picture: the drawing is the blank at 1:1.
    const QRect red = redBounds(image);
    QVERIFY2(red.left() <= 1 && red.top() <= 1 && red.right() >= 2742 && red.bottom() >= 966,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(red.left())
                            .arg(red.top())
                            .arg(red.right())
                            .arg(red.bottom())));
}

void TestDielineExport::pdfHoldsTheBlankAtOneToOne() {
    const Dieline d = buildDieline(blank(QStringLiteral("BC"), {380, 285, 190}));
    const QString path = m_dir.filePath(QStringLiteral("blank.pdf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        writeDielinePdf(d, QStringLiteral("ГОСТ 16535-95 №2 BC"), &f);
    }
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    QVERIFY2(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch(),
             qPrintable(info));
    const double pageW = m.captured(1).toDouble() * 25.4 / 72,
                 pageH = m.captured(2).toDouble() * 25.4 / 72;
    // The page is the blank (1395.6 × 494.2 mm) and a margin of 15 mm on each side; PDF pages
    // are whole points, so it may differ by a fraction of a point.
    QVERIFY2(std::abs(pageW - (d.lengthMm + 30)) < 0.36, qPrintable(QString::number(pageW)));
    QVERIFY2(std::abs(pageH - (d.widthMm + 30)) < 0.36, qPrintable(QString::number(pageH)));
    // Rendered at 5 pixels a millimetre, the cut outline measures the blank.
    run(QStringLiteral("pdftoppm"),
        {"-png", "-r", "127", "-singlefile", path, m_dir.filePath(QStringLiteral("pdf"))});
    const QImage image(m_dir.filePath(QStringLiteral("pdf.png")));
    QVERIFY(!image.isNull());
    const QRect red = redBounds(image);
    QVERIFY2(std::abs(red.width() / 5.0 - d.lengthMm) < 1.0,
             qPrintable(QString::number(red.width())));
    QVERIFY2(std::abs(red.height() / 5.0 - d.widthMm) < 1.0,
             qPrintable(QString::number(red.height())));
    QVERIFY(std::abs(red.left() / 5.0 - 15) < 1.0);
}

void TestDielineExport::pdfRefusesAPageTooLarge() {
    const Dieline d = buildDieline(blank(QStringLiteral("B"), {2000, 1000, 500}));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        writeDielinePdf(d, QStringLiteral("big"), &buffer);
        QFAIL("no failure");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(QStringLiteral("не помещается на страницу PDF")),
                 qPrintable(e.message()));
    }
    QVERIFY(bytes.isEmpty());
}

// A reader of what dielineCf2 writes, by the CF2 rules: a header up to MAIN, the units, the
// bounding box, the scale, then one "L" record per line.
void TestDielineExport::cf2LinesReadBack() {
    const Dieline d = buildDieline(blank(QStringLiteral("EB"), {317, 253, 162.5}));
    const QByteArray cf2 = dielineCf2(d, QStringLiteral("ГОСТ 16535-95 №6 EB"));
    const QStringList lines = QString::fromLatin1(cf2).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(), QStringLiteral("$BOF"));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("$EOF"));
    QVERIFY(lines.contains(QStringLiteral("MAIN,GOST 16535-95 N6 EB")));
    QVERIFY(lines.contains(QStringLiteral("UM")));
    QVERIFY(lines.contains(QStringLiteral("SCALE,1,1")));
    std::vector<DielineSegment> cuts, creases;
    bool boundsSeen = false;
    for (const QString& line : lines) {
        const QStringList f = line.split(u',');
        if (f.first() == QLatin1String("LL")) {
            QCOMPARE(f.mid(1), QStringList({"0", "0"}));
        } else if (f.first() == QLatin1String("UR")) {
            QCOMPARE(f.size(), 3);
            QCOMPARE(f[1].toDouble(), d.lengthMm);
            QCOMPARE(f[2].toDouble(), d.widthMm);
            boundsSeen = true;
        } else if (f.first() == QLatin1String("L")) {
            QCOMPARE(f.size(), 10);
            QCOMPARE(f[1], QStringLiteral("2")); // pointage
            const DielineSegment s{f[4].toDouble(), f[5].toDouble(), f[6].toDouble(),
                                   f[7].toDouble()};
            if (f[2] == QLatin1String("1"))
                cuts.push_back(s);
            else if (f[2] == QLatin1String("2"))
                creases.push_back(s);
            else
                QFAIL(qPrintable(QStringLiteral("line type ") + f[2]));
        }
    }
    QVERIFY(boundsSeen);
    const auto same = [](const std::vector<DielineSegment>& a,
                         const std::vector<DielineSegment>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            for (auto [x, y] : {std::pair{a[i].x1, b[i].x1}, std::pair{a[i].y1, b[i].y1},
                                std::pair{a[i].x2, b[i].x2}, std::pair{a[i].y2, b[i].y2}})
                if (std::abs(x - y) > 1e-9)
                    return false;
        return true;
    };
    QVERIFY(same(cuts, d.cuts));
    QVERIFY(same(creases, d.creases));
}

QTEST_MAIN(TestDielineExport)
#include "tst_dieline_export.moc"

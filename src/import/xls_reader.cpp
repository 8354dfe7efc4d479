// Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5) workbooks: the records of the workbook stream
// of a compound file. Every length, index and cell position comes from the file and is checked
// before use; anything out of place is a damaged file.
#include "import/compound_file.h"
#include "import/workbook_formats.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
enum RecordType : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kBiff5 = 0x0500;
constexpr quint16 kGlobalsSubstream = 0x0005;
constexpr int kXlsColumns = 256;

double fromBits(quint64 bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK value: a 30-bit integer or the high 30 bits of a double, either perhaps times 100.
double rkValue(quint32 rk) {
    const double v = rk & 2 ? double(qint32(rk) >> 2) : fromBits(quint64(rk & ~3u) << 32);
    return rk & 1 ? v / 100 : v;
}

// The name ICU knows a Windows code page by, as the CODEPAGE record gives it.
const char* codePageName(quint16 codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 855:
        return "IBM855";
    case 866:
        return "IBM866";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
    case 32769: // what Excel 5 writes for 1252
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
    case 32768: // Mac Roman, as Excel 5 for Macintosh writes it
        return "macintosh";
    case 10007:
        return "x-mac-cyrillic";
    default:
        return nullptr;
    }
}

struct Record {
    quint16 type = 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
};

class XlsReader;

// Reads the body of a record, and of the CONTINUE records after it where the record may go on in
// them. Reading past the last of them is damage.
class Cursor {
public:
    Cursor(const XlsReader& reader, const Record& record);
    void append(const Record& more) {
        m_more.push_back({more.data, more.size});
        m_total += more.size;
    }

    bool atEnd() const { return left() == 0; }
    size_t left() const { return m_total - m_before - m_at; }
    quint8 u8();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    void skip(size_t n);
    // `count` characters of a BIFF8 string, one or two bytes each as `wide` says; where the
    // characters go on in a CONTINUE record, that record starts with its own width flag.
    QString chars(size_t count, bool wide);
    // A BIFF8 string: 16-bit length, flags, characters.
    QString unicodeString();
    // The same as shared strings have it: with rich-text runs and phonetic data, passed over.
    QString richString();
    // `count` bytes, for 8-bit text.
    QByteArray bytes(size_t count);

private:
    struct Part {
        const unsigned char* data;
        size_t size;
    };
    // Most records go on in no CONTINUE record: the first part is kept apart.
    const Part& part() const { return m_part == 0 ? m_first : m_more[m_part - 1]; }
    void read(unsigned char* to, size_t n);
    bool nextPart();
    [[noreturn]] void shortRecord() const;

    const XlsReader& m_reader;
    quint16 m_type;
    Part m_first;
    std::vector<Part> m_more;
    size_t m_part = 0;
    size_t m_at = 0;     // in the current part
    size_t m_before = 0; // bytes of the parts before the current one
    size_t m_total = 0;
};

class XlsReader {
public:
    XlsReader(const QString& path, std::vector<unsigned char> stream)
        : m_path(path), m_stream(std::move(stream)) {}

    Worksheet read(qint64 maxCells);
    [[noreturn]] void damaged(const QString& what) const {
        throwWorkbookError(m_path, QStringLiteral("файл .xls повреждён: %1").arg(what));
    }

private:
    // The record at `at`, which moves past it; false at the end of the stream.
    bool next(size_t& at, Record& record) const;
    // A cursor over `record` and the CONTINUE records after it, moving `at` past them.
    Cursor continued(const Record& record, size_t& at) const;
    void readGlobals();
    void readSheet(size_t at, Worksheet& sheet);
    void readCell(const Record& record, size_t& at, Worksheet& sheet);
    QString text8(const QByteArray& bytes);
    // A cell position from BIFF's 0-based row and column, checked against the sheet.
    std::pair<int, int> position(quint16 row, quint16 column) const;
    std::pair<int, int> cellAt(Cursor& c) const {
        const quint16 row = c.u16();
        return position(row, c.u16());
    }

    QString m_path;
    std::vector<unsigned char> m_stream;
    bool m_biff8 = true;
    quint16 m_codePage = 0;
    std::optional<QStringDecoder> m_decoder;
    std::vector<QString> m_sst;
    bool m_haveSheet = false;
    bool m_haveVisibleSheet = false;
    size_t m_sheetAt = 0;
    QString m_sheetName;
    QByteArray m_sheetName8; // BIFF5: in the code page, which may come later
    int m_pendingRow = 0;    // a formula whose text result the next STRING record holds
    int m_pendingColumn = 0;
};

Cursor::Cursor(const XlsReader& reader, const Record& record)
    : m_reader(reader), m_type(record.type), m_first{record.data, record.size},
      m_total(record.size) {}

void Cursor::shortRecord() const {
    m_reader.damaged(QStringLiteral("неполная запись 0x%1")
                         .arg(QString::number(m_type, 16).rightJustified(4, u'0').toUpper()));
}

bool Cursor::nextPart() {
    if (m_part >= m_more.size())
        return false;
    m_before += part().size;
    ++m_part;
    m_at = 0;
    return true;
}

void Cursor::read(unsigned char* to, size_t n) {
    while (n > 0) {
        if (m_at == part().size && !nextPart())
            shortRecord();
        const size_t k = std::min(n, part().size - m_at);
        std::memcpy(to, part().data + m_at, k);
        to += k;
        m_at += k;
        n -= k;
    }
}

quint8 Cursor::u8() {
    unsigned char b;
    read(&b, 1);
    return b;
}

quint16 Cursor::u16() {
    unsigned char b[2];
    read(b, 2);
    return le16(b);
}

quint32 Cursor::u32() {
    unsigned char b[4];
    read(b, 4);
    return le32(b);
}

quint64 Cursor::u64() {
    unsigned char b[8];
    read(b, 8);
    return quint64(le32(b)) | quint64(le32(b + 4)) << 32;
}

void Cursor::skip(size_t n) {
    while (n > 0) {
        if (m_at == part().size && !nextPart())
            shortRecord();
        const size_t k = std::min(n, part().size - m_at);
        m_at += k;
        n -= k;
    }
}

QString Cursor::chars(size_t count, bool wide) {
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    QChar* out = text.data();
    size_t done = 0;
    while (done < count) {
        if (m_at == part().size) {
            if (!nextPart())
                shortRecord();
            wide = u8() & 1;
            continue;
        }
        const Part& current = part();
        const size_t width = wide ? 2 : 1;
        const size_t n = std::min(count - done, (current.size - m_at) / width);
        if (n == 0)
            m_reader.damaged(QStringLiteral("символ строки разорван между записями"));
        const unsigned char* p = current.data + m_at;
        for (size_t i = 0; i < n; ++i)
            out[done + i] = QChar(wide ? le16(p + 2 * i) : p[i]);
        done += n;
        m_at += n * width;
    }
    return text;
}

QString Cursor::unicodeString() {
    const quint16 count = u16();
    const quint8 flags = u8();
    return chars(count, flags & 1);
}

QString Cursor::richString() {
    const quint16 count = u16();
    const quint8 flags = u8();
    const quint16 runs = flags & 0x08 ? u16() : 0;
    const quint32 phonetic = flags & 0x04 ? u32() : 0;
    QString text = chars(count, flags & 1);
    skip(size_t(runs) * 4);
    skip(phonetic);
    return text;
}

QByteArray Cursor::bytes(size_t count) {
    QByteArray out(static_cast<qsizetype>(count), Qt::Uninitialized);
    read(reinterpret_cast<unsigned char*>(out.data()), count);
    return out;
}

bool XlsReader::next(size_t& at, Record& record) const {
    if (at == m_stream.size())
        return false;
    if (m_stream.size() - at < 4)
        damaged(QStringLiteral("запись выходит за конец потока"));
    record.type = le16(&m_stream[at]);
    record.size = le16(&m_stream[at + 2]);
    if (m_stream.size() - at - 4 < record.size)
        damaged(QStringLiteral("запись выходит за конец потока"));
    record.data = m_stream.data() + at + 4;
    at += 4 + record.size;
    return true;
}

Cursor XlsReader::continued(const Record& record, size_t& at) const {
    Cursor cursor(*this, record);
    Record more;
    for (size_t peek = at; next(peek, more) && more.type == kContinue; at = peek)
        cursor.append(more);
    return cursor;
}

QString XlsReader::text8(const QByteArray& bytes) {
    if (!m_decoder) {
        const char* name = codePageName(m_codePage);
        m_decoder.emplace(name ? QStringDecoder(name, QStringConverter::Flag::Stateless)
                               : QStringDecoder());
    }
    if (!m_decoder->isValid())
        return QString::fromLatin1(bytes); // code page unknown, or unknown to Qt
    return m_decoder->decode(bytes);
}

std::pair<int, int> XlsReader::position(quint16 row, quint16 column) const {
    if (column >= kXlsColumns)
        damaged(QStringLiteral("ячейка %1 за пределами листа").arg(cellName(row + 1, column + 1)));
    return {row + 1, column + 1};
}

void XlsReader::readGlobals() {
    size_t at = 0;
    Record record;
    if (!next(at, record) || record.type != kBof || record.size < 4)
        damaged(QStringLiteral("поток книги не начинается с записи BOF"));
    const quint16 version = le16(record.data);
    if (version != kBiff8 && version != kBiff5)
        throwWorkbookError(m_path, QStringLiteral("формат книги .xls не поддерживается "
                                                  "(нужна книга Excel 5.0 или новее)"));
    if (le16(record.data + 2) != kGlobalsSubstream)
        damaged(QStringLiteral("поток книги не начинается с записи BOF"));
    m_biff8 = version == kBiff8;

    while (next(at, record) && record.type != kEof) {
        switch (record.type) {
        case kFilePass:
            throwWorkbookError(m_path, QStringLiteral("книга защищена паролем"));
        case kCodePage:
            m_codePage = Cursor(*this, record).u16();
            break;
        case kBoundSheet: {
            // The first visible worksheet in the workbook's order, else the first worksheet;
            // chart, macro and module sheets are passed over.
            Cursor c(*this, record);
            const quint32 offset = c.u32();
            const bool visible = (c.u8() & 0x03) == 0;
            const quint8 type = c.u8();
            if (type != 0 || m_haveVisibleSheet || (m_haveSheet && !visible))
                break;
            m_haveSheet = true;
            m_haveVisibleSheet = visible;
            m_sheetAt = offset;
            const quint8 length = c.u8();
            if (m_biff8)
                m_sheetName = c.chars(length, c.u8() & 1);
            else
                m_sheetName8 = c.bytes(length);
            break;
        }
        case kSst: {
            if (!m_biff8)
                break;
            Cursor c = continued(record, at);
            c.u32(); // references to strings, not needed
            const quint32 unique = c.u32();
            // Each string takes three bytes at least, whatever the count claims.
            m_sst.reserve(std::min<size_t>(unique, c.left() / 3));
            for (quint32 i = 0; i < unique && !c.atEnd(); ++i)
                m_sst.push_back(c.richString());
            break;
        }
        default:
            break;
        }
    }
    if (!m_biff8)
        m_sheetName = text8(m_sheetName8);
}

void XlsReader::readCell(const Record& record, size_t& at, Worksheet& sheet) {
    const auto setNumber = [&](int row, int column, double value) {
        if (!std::isfinite(value))
            damaged(QStringLiteral("в ячейке %1 не число").arg(cellName(row, column)));
        sheet.setCell(row, column, CellValue::fromNumber(value));
    };
    const auto setError = [&](int row, int column, quint8 code) {
        const char* text = nullptr;
        switch (code) {
        case 0x00:
            text = "#NULL!";
            break;
        case 0x07:
            text = "#DIV/0!";
            break;
        case 0x0F:
            text = "#VALUE!";
            break;
        case 0x17:
            text = "#REF!";
            break;
        case 0x1D:
            text = "#NAME?";
            break;
        case 0x24:
            text = "#NUM!";
            break;
        case 0x2A:
            text = "#N/A";
            break;
        case 0x2B:
            text = "#GETTING_DATA";
            break;
        default:
            // A code of a later Excel is still an error value, whatever its name.
            sheet.setCell(row, column, CellValue::error(QStringLiteral("#ERR%1").arg(code)));
            return;
        }
        sheet.setCell(row, column, CellValue::error(QString::fromLatin1(text)));
    };
    const auto setBoolean = [&](int row, int column, quint8 value) {
        sheet.setCell(
            row, column,
            CellValue::fromText(value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    };

    Cursor c(*this, record);
    switch (record.type) {
    case kNumber: {
        const auto [row, column] = cellAt(c);
        c.u16(); // format
        setNumber(row, column, fromBits(c.u64()));
        break;
    }
    case kRk: {
        const auto [row, column] = cellAt(c);
        c.u16();
        setNumber(row, column, rkValue(c.u32()));
        break;
    }
    case kMulRk:
    case kMulBlank: {
        // A run of cells in one row: the first column, a format (and value) each, the last
        // column, which must agree with the count.
        const size_t each = record.type == kMulRk ? 6 : 2;
        const quint16 row = c.u16();
        const quint16 first = c.u16();
        if (record.size < 6 + each || (record.size - 6) % each != 0 ||
            le16(record.data + record.size - 2) != first + (record.size - 6) / each - 1)
            damaged(QStringLiteral("неверный ряд ячеек в строке %1").arg(row + 1));
        const size_t count = (record.size - 6) / each;
        for (size_t i = 0; i < count; ++i) {
            const auto [r, column] = position(row, quint16(first + i));
            c.u16();
            if (record.type == kMulRk)
                setNumber(r, column, rkValue(c.u32()));
            else
                sheet.touch(r, column);
        }
        break;
    }
    case kBlank: {
        const auto [row, column] = cellAt(c);
        sheet.touch(row, column);
        break;
    }
    case kLabelSst: {
        const auto [row, column] = cellAt(c);
        c.u16();
        const quint32 index = c.u32();
        if (index >= m_sst.size())
            damaged(QStringLiteral("в ячейке %1 нет строки с номером «%2»")
                        .arg(cellName(row, column))
                        .arg(index));
        sheet.setCell(row, column, CellValue::fromText(m_sst[index]));
        break;
    }
    case kLabel:
    case kRString: { // a rich string's formatting runs after the text are not needed
        // A long text goes on in CONTINUE records (Gnumeric writes them past some 2 000 bytes).
        Cursor text = continued(record, at);
        const auto [row, column] = cellAt(text);
        text.u16();
        sheet.setCell(
            row, column,
            CellValue::fromText(m_biff8 ? text.unicodeString() : text8(text.bytes(text.u16()))));
        break;
    }
    case kBoolErr: {
        const auto [row, column] = cellAt(c);
        c.u16();
        const quint8 value = c.u8();
        if (c.u8())
            setError(row, column, value);
        else
            setBoolean(row, column, value);
        break;
    }
    case kFormula: {
        // The result the file holds: a double, or a marked kind in the first bytes.
        const auto [row, column] = cellAt(c);
        c.u16();
        const quint64 result = c.u64();
        if (result >> 48 != 0xFFFF) {
            setNumber(row, column, fromBits(result));
            break;
        }
        switch (result & 0xFF) {
        case 0: // text, in the STRING record that follows
            sheet.touch(row, column);
            m_pendingRow = row;
            m_pendingColumn = column;
            break;
        case 1:
            setBoolean(row, column, (result >> 16) & 0xFF);
            break;
        case 2:
            setError(row, column, (result >> 16) & 0xFF);
            break;
        case 3:
            sheet.setCell(row, column, CellValue::fromText(QString()));
            break;
        default:
            damaged(QStringLiteral("неверный результат формулы в ячейке %1")
                        .arg(cellName(row, column)));
        }
        break;
    }
    case kString: {
        if (!m_pendingRow)
            break;
        Cursor text = continued(record, at);
        sheet.setCell(
            m_pendingRow, m_pendingColumn,
            CellValue::fromText(m_biff8 ? text.unicodeString() : text8(text.bytes(text.u16()))));
        m_pendingRow = m_pendingColumn = 0;
        break;
    }
    default:
        break;
    }
}

void XlsReader::readSheet(size_t at, Worksheet& sheet) {
    Record record;
    if (at >= m_stream.size() || !next(at, record) || record.type != kBof)
        damaged(QStringLiteral("лист «%1» не найден в потоке книги").arg(sheet.name));
    // Charts on the sheet are substreams of their own inside it, BOF to EOF.
    int depth = 1;
    while (depth > 0 && next(at, record)) {
        if (record.type == kBof) {
            ++depth;
            continue;
        }
        if (record.type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        // A formula's text result follows it, perhaps after the records of its shared formula.
        if (record.type != kString && record.type != kShrFmla && record.type != kArray &&
            record.type != kTable)
            m_pendingRow = m_pendingColumn = 0;
        readCell(record, at, sheet);
    }
}

Worksheet XlsReader::read(qint64 maxCells) {
    readGlobals();
    if (!m_haveSheet)
        throwWorkbookError(m_path, QStringLiteral("в книге нет ни одного листа"));
    Worksheet sheet;
    sheet.setCellLimit(maxCells);
    sheet.name = m_sheetName;
    readSheet(m_sheetAt, sheet);
    return sheet;
}
} // namespace

Worksheet readXlsWorksheet(const QString& path, const CompoundFile& file,
                           const WorkbookLimits& limits) {
    // Excel 97 and later write "Workbook"; Excel 5.0/95 wrote "Book". A file for both holds both.
    std::optional<std::vector<unsigned char>> stream = file.readStream(u"Workbook");
    if (!stream)
        stream = file.readStream(u"Book");
    if (!stream)
        throwWorkbookError(path, QStringLiteral("файл не является книгой Excel (.xlsx или .xls)"));
    return XlsReader(path, std::move(*stream)).read(limits.maxCells);
}

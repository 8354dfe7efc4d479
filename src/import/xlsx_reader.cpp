// Office Open XML workbooks: the zip package through libzip, its parts parsed in memory with
// pugixml. Only the parts the worksheet needs are inflated: the package and workbook
// relationships, the workbook, the shared strings and that worksheet.
#include "import/workbook_formats.h"
#include "import/xml_runs.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>
#include <zip.h>

namespace {

QString sizeText(qint64 bytes) {
    const qint64 mib = qint64(1024) * 1024;
    return bytes >= mib && bytes % mib == 0 ? QStringLiteral("%1 МиБ").arg(bytes / mib)
                                            : QStringLiteral("%1 байт").arg(bytes);
}

QString zipErrorText(int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("архив книги повреждён: не найдено оглавление zip-архива");
    case ZIP_ER_CRC:
        return QStringLiteral("архив книги повреждён: не совпадает контрольная сумма");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("архив книги повреждён: испорчены сжатые данные");
    case ZIP_ER_EOF:
        return QStringLiteral("архив книги повреждён: файл обрезан");
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("архив книги повреждён: нарушена структура zip-архива");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("архив книги сжат неподдерживаемым методом");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("части книги зашифрованы");
    case ZIP_ER_MEMORY:
        return QStringLiteral("недостаточно памяти");
    default:
        return QStringLiteral("архив книги повреждён (ошибка libzip %1)").arg(code);
    }
}

// Element and attribute names compare without their namespace prefix: some writers spell the
// spreadsheet elements as "x:row", "x:c".
const char* localName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool named(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), local) == 0;
}

pugi::xml_node childNamed(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (named(n, local))
            return n;
    return {};
}

// The relationship id of a <sheet>: the prefixed attribute "…:id" (r:id in practice).
const char* relationshipId(const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* colon = std::strchr(a.name(), ':');
        if (colon && std::strcmp(colon + 1, "id") == 0)
            return a.value();
    }
    return "";
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target; // part name in the package, resolved
};

// Part name of a relationship target, relative to the folder of the part that holds it.
std::string resolveTarget(const std::string& sourceFolder, std::string_view target) {
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : sourceFolder + std::string(target);
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out;
}

std::string folderOf(const std::string& partName) {
    const size_t slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

std::string relationshipsPartOf(const std::string& partName) {
    const size_t slash = partName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return partName.substr(0, nameStart) + "_rels/" + partName.substr(nameStart) + ".rels";
}

// Texts in the file format write characters XML cannot hold as _xHHHH_ (_x000D_ for CR).
QString decodeEscapes(const QString& text) {
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    const auto hex = [](QChar ch) {
        const char16_t c = ch.unicode();
        return c >= u'0' && c <= u'9'   ? c - u'0'
               : c >= u'a' && c <= u'f' ? c - u'a' + 10
               : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                        : -1;
    };
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(u"_x", at)) {
        int code = 0;
        for (qsizetype i = at + 2; i < at + 6 && code >= 0; ++i)
            code = i < text.size() && hex(text[i]) >= 0 ? code * 16 + hex(text[i]) : -1;
        if (code < 0 || at + 6 >= text.size() || text[at + 6] != u'_') {
            at += 2;
            continue;
        }
        out += QStringView(text).mid(from, at - from);
        out += QChar(static_cast<char16_t>(code));
        at += 7;
        from = at;
    }
    out += QStringView(text).mid(from);
    return out;
}

void appendNodeText(const pugi::xml_node& node, std::string& out) {
    out += node.value(); // text embedded in the element (parse_embed_pcdata)
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
}

// A string item (<si>) or inline string (<is>): plain <t>, or rich text runs <r><t>. Phonetic
// runs (<rPh>) are readings shown above East Asian text, not part of the value.
QString stringItemText(const pugi::xml_node& item, std::string& buffer) {
    buffer.clear();
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (named(n, "t"))
            appendNodeText(n, buffer);
        else if (named(n, "r"))
            appendNodeText(childNamed(n, "t"), buffer);
    }
    return decodeEscapes(QString::fromUtf8(buffer.data(), static_cast<qsizetype>(buffer.size())));
}

// Text kept in its element rather than in a node of its own: a third fewer nodes for a sheet.
constexpr unsigned kTextParse = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

class Package {
public:
    Package(const QString& path, const FileBytes& file, const WorkbookLimits& limits)
        : m_path(path), m_limits(limits) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(file.data, file.size, 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (!m_zip) {
            if (source)
                zip_source_free(source);
            fail(zipErrorText(code));
        }
    }
    ~Package() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    [[noreturn]] void fail(const QString& reason) const { throwWorkbookError(m_path, reason); }
    [[noreturn]] void damaged(const std::string& part, const QString& what) const {
        fail(QStringLiteral("часть «%1» повреждена: %2").arg(QString::fromStdString(part), what));
    }

    bool has(const std::string& part) const {
        return zip_name_locate(m_zip, part.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // Inflates a part, counting the bytes actually produced against both limits.
    std::string read(const std::string& part) {
        const zip_int64_t index = zip_name_locate(m_zip, part.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            fail(QStringLiteral("в архиве нет части «%1»").arg(QString::fromStdString(part)));
        zip_file_t* entry = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!entry)
            fail(zipErrorText(zip_error_code_zip(zip_get_error(m_zip))));
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{entry};

        const qint64 allowed = std::min(m_limits.maxMemberBytes, m_limits.maxTotalBytes - m_total);
        // The declared size only sizes the buffer (one byte more shows where the data ends), and
        // only up to a size worth trusting: a few bytes of archive may declare half a gigabyte.
        // Beyond it the buffer grows with what is actually inflated.
        constexpr zip_uint64_t kTrustedDeclaredSize = 32 * 1024 * 1024;
        zip_stat_t stat;
        zip_stat_init(&stat);
        size_t declared = 0;
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) && stat.size < static_cast<zip_uint64_t>(allowed))
            declared = static_cast<size_t>(std::min(stat.size, kTrustedDeclaredSize));
        std::string out(declared + 1, '\0');
        qint64 length = 0;
        for (;;) {
            // Never more room than one byte past the limit: that byte proves it is passed.
            if (static_cast<size_t>(length) == out.size())
                out.resize(std::min(std::max<size_t>(out.size() * 2, 65536),
                                    static_cast<size_t>(allowed + 1)));
            const qint64 chunk =
                std::min<qint64>(static_cast<qint64>(out.size()) - length, 1 << 24);
            const zip_int64_t got =
                zip_fread(entry, out.data() + length, static_cast<zip_uint64_t>(chunk));
            if (got < 0)
                fail(zipErrorText(zip_error_code_zip(zip_file_get_error(entry))));
            if (got == 0)
                break;
            length += got;
            if (length > allowed) {
                if (length > m_limits.maxMemberBytes)
                    fail(QStringLiteral("часть «%1» после распаковки больше допустимых %2")
                             .arg(QString::fromStdString(part), sizeText(m_limits.maxMemberBytes)));
                fail(QStringLiteral("части книги после распаковки больше допустимых %1")
                         .arg(sizeText(m_limits.maxTotalBytes)));
            }
        }
        out.resize(static_cast<size_t>(length));
        m_total += length;
        return out;
    }

    // Reads and parses a part; `bytes` must outlive `doc`, which points into it.
    void parse(const std::string& part, std::string& bytes, pugi::xml_document& doc,
               unsigned options) {
        bytes = read(part);
        const pugi::xml_parse_result result =
            doc.load_buffer_inplace(bytes.data(), bytes.size(), options);
        if (!result)
            damaged(part, QStringLiteral("ошибка XML в позиции %1").arg(result.offset));
    }

    std::vector<Relationship> relationships(const std::string& sourcePart) {
        std::vector<Relationship> out;
        const std::string part = relationshipsPartOf(sourcePart);
        if (!has(part))
            return out;
        std::string bytes;
        pugi::xml_document doc;
        parse(part, bytes, doc, pugi::parse_default);
        const std::string folder = folderOf(sourcePart);
        for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
            if (!named(n, "Relationship") ||
                std::strcmp(n.attribute("TargetMode").value(), "External") == 0)
                continue;
            out.push_back({n.attribute("Id").value(), n.attribute("Type").value(),
                           resolveTarget(folder, n.attribute("Target").value())});
        }
        return out;
    }

private:
    QString m_path;
    WorkbookLimits m_limits;
    zip_t* m_zip = nullptr;
    qint64 m_total = 0;
};

const Relationship* findByType(const std::vector<Relationship>& rels, std::string_view suffix) {
    for (const Relationship& r : rels)
        if (endsWith(r.type, suffix))
            return &r;
    return nullptr;
}

QString notAWorkbook() {
    return QStringLiteral("файл не является книгой Excel (.xlsx или .xls)");
}

std::string workbookPart(Package& package) {
    const std::vector<Relationship> rels = package.relationships(std::string());
    if (const Relationship* main = findByType(rels, "/officeDocument"))
        return main->target;
    if (package.has("xl/workbook.xml")) // a package that lost its relationships part
        return "xl/workbook.xml";
    package.fail(notAWorkbook());
}

// Parses a large part a run of elements at a time (see xml_runs.h): a worksheet of 100 000 rows
// parsed whole would take some hundred megabytes of nodes, and touching that much fresh memory
// costs more than the parsing itself.
void readRuns(Package& package, const std::string& part, std::string& bytes, const char* root,
              const char* container, const char* item,
              const std::function<void(const pugi::xml_node&)>& visit) {
    const XmlRunsResult result =
        forEachXmlRun(bytes.data(), bytes.size(), root, container, item, kTextParse, visit);
    if (result.status == XmlRunsResult::WrongRoot)
        package.damaged(part, QStringLiteral("нет элемента «%1»").arg(QLatin1String(root)));
    if (result.status == XmlRunsResult::Malformed)
        package.damaged(part, QStringLiteral("ошибка XML в позиции %1").arg(result.offset));
}

std::vector<QString> readSharedStrings(Package& package, const std::string& part) {
    std::vector<QString> strings;
    std::string buffer;
    std::string bytes = package.read(part);
    readRuns(package, part, bytes, "sst", "sst", "si", [&](const pugi::xml_node& run) {
        for (pugi::xml_node si = run.first_child(); si; si = si.next_sibling())
            if (named(si, "si"))
                strings.push_back(stringItemText(si, buffer));
    });
    return strings;
}

// Letters and digits of a cell reference such as "C5". Row 0 means the reference has no digits.
bool parseCellReference(const char* ref, int& row, int& column) {
    const char* p = ref;
    long col = 0;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        col = col * 26 + ((*p | 0x20) - 'a' + 1);
        if (col > kMaxSheetColumns)
            return false;
    }
    long r = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxSheetRows)
            return false;
    }
    if (*p != '\0' || col == 0)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(col);
    return true;
}

// Whether a decimal text that from_chars found out of range was too large (rather than too
// small): the power of ten of its first significant digit tells.
bool tooLarge(std::string_view text) {
    long long integerDigits = 0;
    long long fractionZeros = 0;
    bool significant = false;
    bool fraction = false;
    size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            fraction = true;
        } else if (!fraction) {
            significant = significant || text[i] != '0';
            integerDigits += significant;
        } else if (!significant) {
            significant = text[i] != '0';
            fractionZeros += !significant;
        }
    }
    long long exponent = 0;
    if (i < text.size()) {
        const bool negative = i + 1 < text.size() && text[i + 1] == '-';
        for (++i; i < text.size(); ++i)
            if (text[i] >= '0' && text[i] <= '9')
                exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        exponent = negative ? -exponent : exponent;
    }
    return (integerDigits > 0 ? integerDigits : -fractionZeros) + exponent > 0;
}

// A number as the file format writes it. A value past the largest double is taken as that
// largest double: writers that print 16 significant digits round it up to 1.797693134862316E+308.
bool parseNumber(std::string_view text, double& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        const double magnitude = tooLarge(text) ? std::numeric_limits<double>::max() : 0.0;
        value = text.starts_with('-') ? -magnitude : magnitude;
        return true;
    }
    return ec == std::errc() && std::isfinite(value);
}

// Fixed-width decimal digits at text[at], advancing `at`.
bool digitsAt(std::string_view text, size_t& at, size_t count, int& value) {
    if (text.size() - at < count)
        return false;
    value = 0;
    for (size_t end = at + count; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

// An ISO 8601 date, date and time, or time of day ("2024-03-15", "2024-03-15T08:30:00.000Z",
// "08:30:00") as a serial day number of the workbook's date system. A zone designator is passed
// over: a spreadsheet's dates have no zone.
bool isoDateSerial(std::string_view text, bool date1904, double& serial) {
    size_t at = 0;
    int year = 0, month = 0, day = 0;
    double days = 0;
    const bool hasDate = text.size() >= 10 && text[4] == '-';
    if (hasDate) {
        if (!digitsAt(text, at, 4, year) || text[at++] != '-' || !digitsAt(text, at, 2, month) ||
            text[at++] != '-' || !digitsAt(text, at, 2, day))
            return false;
        const QDate date(year, month, day);
        if (!date.isValid())
            return false;
        // In the 1900 system Excel counts 29 February 1900, a day that never was: from March
        // 1900 on, serial numbers count from 30 December 1899; before, from 31 December 1899.
        const QDate epoch = date1904                   ? QDate(1904, 1, 1)
                            : date < QDate(1900, 3, 1) ? QDate(1899, 12, 31)
                                                       : QDate(1899, 12, 30);
        days = static_cast<double>(epoch.daysTo(date));
        if (at < text.size() && text[at] != 'T' && text[at] != 't')
            return false;
        if (at < text.size())
            ++at;
    }
    if (at < text.size()) {
        int hours = 0, minutes = 0, seconds = 0;
        double fraction = 0;
        if (!digitsAt(text, at, 2, hours) || at >= text.size() || text[at++] != ':' ||
            !digitsAt(text, at, 2, minutes))
            return false;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!digitsAt(text, at, 2, seconds))
                return false;
            if (at < text.size() && text[at] == '.') {
                const size_t from = at;
                for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                }
                std::from_chars(text.data() + from + 1, text.data() + at, fraction);
                fraction /= std::pow(10.0, static_cast<double>(at - from - 1));
            }
        }
        if (at < text.size() && (text[at] == 'Z' || text[at] == 'z'))
            ++at;
        else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            int zone = 0;
            ++at;
            if (!digitsAt(text, at, 2, zone))
                return false;
            if (at < text.size() && text[at] == ':')
                ++at;
            if (at < text.size() && !digitsAt(text, at, 2, zone))
                return false;
        }
        if (at != text.size() || hours > 24 || minutes > 59 || seconds > 60)
            return false;
        days += (hours * 3600 + minutes * 60 + seconds + fraction) / 86400.0;
    } else if (!hasDate) {
        return false;
    }
    serial = days;
    return true;
}

struct SheetContext {
    Package& package;
    const std::string& part;
    const std::vector<QString>& shared;
    bool date1904;
    std::string buffer;
};

// The cells of one <row>. A row or cell without its reference follows the one before it.
void readRow(SheetContext& context, const pugi::xml_node& row, int& rowNumber, Worksheet& sheet) {
    Package& package = context.package;
    const std::string& part = context.part;
    std::string& buffer = context.buffer;
    if (const pugi::xml_attribute r = row.attribute("r")) {
        const unsigned long long n = r.as_ullong();
        if (n < 1 || n > kMaxSheetRows)
            package.damaged(
                part,
                QStringLiteral("неверный номер строки «%1»").arg(QString::fromUtf8(r.value())));
        rowNumber = static_cast<int>(n);
    } else {
        ++rowNumber;
    }
    int column = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (!named(c, "c"))
            continue;
        int cellRow = rowNumber;
        if (const pugi::xml_attribute r = c.attribute("r")) {
            int refRow = 0;
            if (!parseCellReference(r.value(), refRow, column))
                package.damaged(part, QStringLiteral("неверная ссылка на ячейку «%1»")
                                          .arg(QString::fromUtf8(r.value())));
            if (refRow > 0)
                cellRow = refRow;
        } else {
            ++column;
        }
        if (cellRow < 1 || cellRow > kMaxSheetRows || column > kMaxSheetColumns)
            package.damaged(part, QStringLiteral("ячейка за пределами листа"));

        pugi::xml_node v, is;
        bool formula = false;
        for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling()) {
            if (named(n, "v"))
                v = n;
            else if (named(n, "is"))
                is = n;
            else if (named(n, "f"))
                formula = true;
        }
        const std::string_view type = c.attribute("t").value();
        if (type == "inlineStr") {
            sheet.setCell(cellRow, column, CellValue::fromText(stringItemText(is, buffer)));
            continue;
        }
        buffer.clear();
        appendNodeText(v, buffer);
        if (!v || (buffer.empty() && type != "str")) {
            if (formula)
                sheet.setCell(cellRow, column, CellValue::uncalculated());
            else
                sheet.touch(cellRow, column); // formatted only
            continue;
        }
        if (type.empty() || type == "n") {
            double number = 0;
            if (!parseNumber(buffer, number))
                package.damaged(
                    part, QStringLiteral("в ячейке %1 не число «%2»")
                              .arg(cellName(cellRow, column), QString::fromStdString(buffer)));
            sheet.setCell(cellRow, column, CellValue::fromNumber(number));
        } else if (type == "d") {
            double serial = 0;
            if (!isoDateSerial(buffer, context.date1904, serial))
                package.damaged(
                    part, QStringLiteral("в ячейке %1 не дата «%2»")
                              .arg(cellName(cellRow, column), QString::fromStdString(buffer)));
            sheet.setCell(cellRow, column, CellValue::fromNumber(serial));
        } else if (type == "s") {
            unsigned long index = 0;
            const auto [end, ec] =
                std::from_chars(buffer.data(), buffer.data() + buffer.size(), index);
            if (ec != std::errc() || end != buffer.data() + buffer.size() ||
                index >= context.shared.size())
                package.damaged(
                    part, QStringLiteral("в ячейке %1 нет строки с номером «%2»")
                              .arg(cellName(cellRow, column), QString::fromStdString(buffer)));
            sheet.setCell(cellRow, column, CellValue::fromText(context.shared[index]));
        } else if (type == "b") {
            const bool truth = buffer == "1" || buffer == "true";
            sheet.setCell(
                cellRow, column,
                CellValue::fromText(truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        } else { // "str" (formula text), "e" (error value)
            QString text = decodeEscapes(
                QString::fromUtf8(buffer.data(), static_cast<qsizetype>(buffer.size())));
            sheet.setCell(cellRow, column,
                          type == "e" ? CellValue::error(std::move(text))
                                      : CellValue::fromText(std::move(text)));
        }
    }
}

void readCells(SheetContext& context, Worksheet& sheet) {
    int rowNumber = 0;
    std::string bytes = context.package.read(context.part);
    // Room for the cells up front rather than by doubling: a cell takes some 30 bytes of XML.
    // Bounded, as a sheet may be mostly formatting; past the bound the table grows as needed.
    sheet.reserve(static_cast<qsizetype>(std::min<size_t>(bytes.size() / 32, size_t(1) << 22)));
    readRuns(context.package, context.part, bytes, "worksheet", "sheetData", "row",
             [&](const pugi::xml_node& run) {
                 for (pugi::xml_node row = run.first_child(); row; row = row.next_sibling())
                     if (named(row, "row"))
                         readRow(context, row, rowNumber, sheet);
             });
}
} // namespace

Worksheet readXlsxWorksheet(const QString& path, const FileBytes& file,
                            const WorkbookLimits& limits) {
    Package package(path, file, limits);
    const std::string workbook = workbookPart(package);
    if (endsWith(workbook, ".bin"))
        package.fail(QStringLiteral("двоичные книги Excel (.xlsb) не поддерживаются"));
    if (!package.has(workbook))
        package.fail(notAWorkbook());
    const std::vector<Relationship> rels = package.relationships(workbook);

    std::string bytes;
    pugi::xml_document doc;
    package.parse(workbook, bytes, doc, pugi::parse_default);
    if (!named(doc.document_element(), "workbook"))
        package.fail(notAWorkbook());
    const bool date1904 =
        childNamed(doc.document_element(), "workbookPr").attribute("date1904").as_bool();

    // The first sheet in the workbook's order that is a worksheet (not a chart sheet) and is not
    // hidden; the first worksheet when all of them are hidden.
    const Relationship* sheetRel = nullptr;
    bool visible = false;
    Worksheet sheet;
    sheet.setCellLimit(limits.maxCells);
    const pugi::xml_node sheets = childNamed(doc.document_element(), "sheets");
    for (pugi::xml_node s = sheets.first_child(); s && !visible; s = s.next_sibling()) {
        if (!named(s, "sheet"))
            continue;
        const std::string_view id = relationshipId(s);
        const std::string_view state = s.attribute("state").value();
        const bool shown = state != "hidden" && state != "veryHidden";
        if (sheetRel && !shown)
            continue;
        for (const Relationship& r : rels) {
            if (r.id == id && endsWith(r.type, "/worksheet")) {
                sheetRel = &r;
                visible = shown;
                sheet.name = QString::fromUtf8(s.attribute("name").value());
                break;
            }
        }
    }
    if (!sheetRel)
        package.fail(QStringLiteral("в книге нет ни одного листа"));

    std::vector<QString> shared;
    if (const Relationship* strings = findByType(rels, "/sharedStrings");
        strings && package.has(strings->target))
        shared = readSharedStrings(package, strings->target);
    SheetContext context{package, sheetRel->target, shared, date1904, {}};
    readCells(context, sheet);
    return sheet;
}

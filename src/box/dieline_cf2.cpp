#include "box/dieline_cf2.h"

#include "base/number_format.h"

#include <string>

namespace {
constexpr int kPointage = 2; // a 2 pt (0.71 mm) rule, the usual cutting rule; see the README
constexpr int kCut = 1;
constexpr int kCrease = 2;

void appendLine(std::string& out, int type, const DielineSegment& s) {
    out += "L," + std::to_string(kPointage) + ',' + std::to_string(type) + ",0,";
    for (double v : {s.x1, s.y1, s.x2, s.y2}) {
        appendShortestNumber(out, v);
        out += ',';
    }
    out += "0,0\r\n";
}

// Russian letters in Latin ones (as in passports, ICAO Doc 9303), so that "ГОСТ 16535-95 №6 B"
// stays readable on a cutting table: а to я in order (ё is written "e").
constexpr const char* kLatinLetters[] = {
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "",  "e", "iu", "ia"};

// A CF2 line holds no commas, and readers expect ASCII.
std::string asciiName(const QString& name) {
    std::string out;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const char16_t lower = c.toLower().unicode();
        if (u >= 0x20 && u < 0x7F && u != ',') {
            out += char(u);
        } else if (u == u'№') {
            out += "N";
        } else if ((lower >= u'а' && lower <= u'я') || lower == u'ё') {
            std::string latin = lower == u'ё' ? "e" : kLatinLetters[lower - u'а'];
            if (u != lower && !latin.empty())
                latin[0] = char(latin[0] - 'a' + 'A');
            out += latin;
        } else {
            out += '_';
        }
    }
    return out.empty() ? std::string("DIELINE") : out;
}
} // namespace

QByteArray dielineCf2(const Dieline& d, const QString& name) {
    const std::string title = asciiName(name);
    std::string out =
        "$BOF\r\nV2\r\nORDER\r\n" + title + "\r\nEND\r\nMAIN," + title + "\r\nUM\r\nLL,0,0\r\nUR,";
    appendShortestNumber(out, d.lengthMm);
    out += ',';
    appendShortestNumber(out, d.widthMm);
    out += "\r\nSCALE,1,1\r\n";
    for (const DielineSegment& s : d.cuts)
        appendLine(out, kCut, s);
    for (const DielineSegment& s : d.creases)
        appendLine(out, kCrease, s);
    out += "END\r\n$EOF\r\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

#include "box/selected_box_json.h"

#include "base/number_format.h"

#include <string_view>

namespace {
const char kHex[] = "0123456789ABCDEF";

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}

    void begin(std::string_view name = {}) {
        key(name);
        m_out += '{';
        m_first = true;
    }
    void end() {
        m_out += '}';
        m_first = false;
    }
    // Empty strings are left out of their object.
    void string(std::string_view name, const QString& value) {
        if (value.isEmpty())
            return;
        key(name);
        appendJsonString(m_out, value);
    }
    void ascii(std::string_view name, std::string_view value) {
        key(name);
        m_out += '"';
        m_out += value;
        m_out += '"';
    }
    void number(std::string_view name, double value) {
        key(name);
        appendShortestNumber(m_out, value);
    }
    void integer(std::string_view name, int value) {
        key(name);
        m_out += std::to_string(value);
    }
    void dimensions(std::string_view name, const SelectedBox& box) {
        begin(name);
        number("length", box.length);
        number("width", box.width);
        number("height", box.height);
        end();
    }

private:
    void key(std::string_view name) {
        if (name.empty())
            return;
        if (!m_first)
            m_out += ',';
        m_first = false;
        m_out += '"';
        m_out += name;
        m_out += "\":";
    }
    std::string& m_out;
    bool m_first = true;
};
} // namespace

void appendJsonString(std::string& out, const QString& text) {
    out += '"';
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\b':
            out += "\\b";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'"':
            out += "\\\"";
            continue;
        case u'/':
            out += "\\/";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c > 0x7F) {
            const char esc[] = {'\\',
                                'u',
                                kHex[(c >> 12) & 0xF],
                                kHex[(c >> 8) & 0xF],
                                kHex[(c >> 4) & 0xF],
                                kHex[c & 0xF]};
            out.append(esc, sizeof esc);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void appendSelectedBoxJson(std::string& out, const SelectedBox& box) {
    const BoxBlank blank = computeBlank(box.length, box.width, box.height);
    JsonWriter w(out);
    w.begin();
    w.string("boxNumber", box.number);
    w.string("gost", box.designation);
    w.dimensions("dimensionsMm", box);
    w.dimensions("dimensions", box);
    w.dimensions("box", box);
    w.string("producttype", QStringLiteral("Гофрокороб"));
    w.string("cardNumber", box.designation + u'-' + box.number);
    w.string("product", QStringLiteral("Гофроящик %1 × %2 × %3")
                            .arg(formatWholeNumber(box.length), formatWholeNumber(box.width),
                                 formatWholeNumber(box.height)));
    std::string article = "0201-";
    appendWholeNumber(article, box.length);
    article += '-';
    appendWholeNumber(article, box.width);
    article += '-';
    appendWholeNumber(article, box.height);
    w.ascii("article", article);
    w.ascii("boxType", "FEFCO 0201");
    w.number("length", box.length);
    w.number("width", box.width);
    w.number("height", box.height);
    w.integer("glueFlap", kGlueFlapMm);
    w.string("boxGost", box.designation);
    w.string("boardGost", QStringLiteral("ГОСТ Р 52901-2007"));
    // A box without a grade of its own keeps the grade every box was once given.
    const QString grade = box.boardGrade.isEmpty() ? QStringLiteral("Т23") : box.boardGrade;
    w.string("boardGrade", grade);
    w.ascii("flute", "B");
    w.ascii("amount", "1");
    w.ascii("profile", "B");
    w.string("mark", grade);
    w.begin("printing");
    w.ascii("prnsqr", "0");
    w.end();
    w.begin("blank");
    w.ascii("type", "FEFCO 0201");
    w.integer("glueFlapMm", kGlueFlapMm);
    w.number("blankLengthMm", blank.lengthMm);
    w.number("blankWidthMm", blank.widthMm);
    w.number("blankAreaM2", blank.areaM2);
    w.end();
    w.end();
}

QByteArray buildSelectedBoxJson(const SelectedBox& box) {
    std::string out;
    out.reserve(1024);
    appendSelectedBoxJson(out, box);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// The selected-box document: whatever the box holds, the output is plain ASCII, parses as one
// JSON object, and gives back its texts exactly and its sizes to 15 significant digits.
#include "box/box_blank.h"
#include "box/selected_box_json.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// Sizes from the first 24 bytes, then the number and the designation as raw UTF-16 code units
// (lone surrogates included) separated by a zero unit.
SelectedBox boxFrom(const QByteArray& bytes) {
    SelectedBox box;
    double sizes[3] = {0, 0, 0};
    std::memcpy(sizes, bytes.constData(), std::min<size_t>(sizeof sizes, bytes.size()));
    box.length = sizes[0];
    box.width = sizes[1];
    box.height = sizes[2];
    const QByteArray rest = bytes.mid(sizeof sizes);
    const QString units(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2);
    box.number = units.section(QChar(0), 0, 0);
    box.designation = units.section(QChar(0), 1);
    return box;
}

bool sameSize(double written, double read) {
    if (!std::isfinite(written))
        return read == 0;
    // Subnormal sizes keep fewer digits than 15; DBL_MIN covers what they lose.
    return std::fabs(read - written) <= std::fabs(written) * 1e-14 + DBL_MIN;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SelectedBox box = boxFrom(fuzzBytes(data, size));
    const QByteArray json = buildSelectedBoxJson(box);
    for (const char c : json)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80);

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject());
    const QJsonObject o = doc.object();

    // Texts survive exactly when they are well-formed UTF-16; the parser cannot hand back a lone
    // surrogate, so for those only the document's validity is promised.
    if (box.number.isValidUtf16() && box.designation.isValidUtf16()) {
        FUZZ_CHECK(o.value("boxNumber").toString() == box.number);
        FUZZ_CHECK(o.value("gost").toString() == box.designation);
        FUZZ_CHECK(o.value("cardNumber").toString() == box.designation + u'-' + box.number);
    }
    const QJsonObject dims = o.value("dimensionsMm").toObject();
    FUZZ_CHECK(sameSize(box.length, dims.value("length").toDouble(NAN)));
    FUZZ_CHECK(sameSize(box.width, dims.value("width").toDouble(NAN)));
    FUZZ_CHECK(sameSize(box.height, dims.value("height").toDouble(NAN)));
    FUZZ_CHECK(o.value("dimensions") == o.value("dimensionsMm"));
    FUZZ_CHECK(o.value("box") == o.value("dimensionsMm"));
    FUZZ_CHECK(o.value("article").toString().startsWith(QLatin1String("0201-")));
    return 0;
}

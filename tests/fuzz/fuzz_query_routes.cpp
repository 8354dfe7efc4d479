// The JSON API's routes that read a query (fit, strength, pallet, blank, dieline) fed any query
// text, for a current box that may be ordinary or at the edges of what a catalogue can hold.
// Input: the first byte picks the route, the second the current box, the rest is the query.
#include "fuzz_support.h"
#include "handoff/blank_routes.h"
#include "handoff/load_routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <array>

namespace {
CatalogBox catalogBox(double l, double b, double h, const char* grade) {
    CatalogBox c;
    c.boxId = 1;
    c.standardId = 1;
    c.gost = QStringLiteral("ГОСТ 16535-95");
    c.number = QStringLiteral("1");
    c.length = l;
    c.width = b;
    c.height = h;
    c.boardGrade = QString::fromUtf8(grade);
    return c;
}

const std::array<CatalogBox, 5>& currentBoxes() {
    static const std::array<CatalogBox, 5> boxes{
        catalogBox(380, 285, 190, "Т15"),       // every figure known
        catalogBox(380, 285, 190, "Т23"),       // a grade without ECT
        catalogBox(0.5, 0.5, 0.5, ""),          // smaller than any flap
        catalogBox(99999, 99999, 99999, "Т15"), // larger than any pallet
        catalogBox(1e-300, 1e300, 1, "П35"),    // sizes no import lets through
    };
    return boxes;
}

LoadSnapshot loadSnapshot(const std::optional<CatalogBox>& selected) {
    static const LoadSnapshot shared = [] {
        BoardGrade t15;
        t15.grade = QStringLiteral("Т15");
        t15.ectKnPerM = 4.0;
        BoardGrade t23;
        t23.grade = QStringLiteral("Т23");
        StrengthFactors factors = defaultStrengthFactors();
        factors.storage = {{0, 30, 1.6, "fuzz"}};
        factors.storageUnstated = 1.85;
        LoadSnapshot s;
        s.boxes =
            std::make_shared<std::vector<CatalogBox>>(currentBoxes().begin(), currentBoxes().end());
        s.grades = std::make_shared<std::vector<BoardGrade>>(std::vector<BoardGrade>{t15, t23});
        s.factors = std::make_shared<StrengthFactors>(factors);
        s.profiles = std::make_shared<std::vector<BoardProfile>>(defaultBoardProfiles());
        return s;
    }();
    LoadSnapshot s = shared;
    s.selected = selected;
    return s;
}

BlankRouteSnapshot blankSnapshot(const std::optional<CatalogBox>& selected) {
    BlankRouteSnapshot s;
    s.profiles = defaultBoardProfiles();
    if (selected)
        s.box = SelectedBox{selected->number, selected->gost,   selected->length,
                            selected->width,  selected->height, selected->boardGrade};
    return s;
}

bool isJsonObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    ensureFuzzApplication();
    const int route = data[0] % 6;
    std::optional<CatalogBox> selected;
    if (data[1] % 6 != 0)
        selected = currentBoxes()[std::size_t(data[1] % 6 - 1)];
    const ApiQuery query =
        ApiQuery::parse(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

    ApiReply reply;
    switch (route) {
    case 0:
        reply = fitRoute(query, loadSnapshot(selected));
        break;
    case 1:
        reply = strengthRoute(query, loadSnapshot(selected));
        break;
    case 2:
        reply = palletRoute(query, loadSnapshot(selected));
        break;
    case 3:
        reply = blankReply(blankSnapshot(selected), query);
        break;
    case 4:
        reply = dielineSvgReply(blankSnapshot(selected), query);
        break;
    default:
        reply = dielineDxfReply(blankSnapshot(selected), query);
        break;
    }

    // An answer or a named refusal, never a server fault.
    FUZZ_CHECK(reply.status == 200 || reply.status == 400 || reply.status == 404 ||
               reply.status == 422);
    if (reply.status != 200 || route < 4) {
        FUZZ_CHECK(reply.contentType.startsWith("application/json"));
        FUZZ_CHECK(isJsonObject(reply.body));
    }
    if (reply.status != 200) {
        const QString error =
            QJsonDocument::fromJson(reply.body).object().value("error").toString();
        FUZZ_CHECK(!error.isEmpty());
        if (reply.status == 400)
            FUZZ_CHECK(error.startsWith(QStringLiteral("parameter ")));
    } else if (route == 4) {
        FUZZ_CHECK(reply.body.contains("<svg") && reply.body.trimmed().endsWith("</svg>"));
    } else if (route == 5) {
        FUZZ_CHECK(reply.body.trimmed().endsWith("EOF"));
    }
    if (!selected && route != 0)
        FUZZ_CHECK(reply.status == 404 || reply.status == 400);
    return 0;
}

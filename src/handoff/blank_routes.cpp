#include "handoff/blank_routes.h"

#include "base/errors.h"
#include "base/text_rules.h"
#include "box/blank_geometry.h"
#include "box/dieline.h"
#include "box/dieline_dxf.h"
#include "box/dieline_svg.h"
#include "handoff/api_sizes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <variant>

namespace {
// Sums of decimal figures carry binary noise (0.68970552 comes out as 0.6897055199999998); twelve
// significant digits are more than any size or area here needs.
double clean(double v) {
    return QString::number(v, 'g', 12).toDouble();
}

// The blank of the snapshot's box in the asked profile, or the reply that says why there is none.
std::variant<BlankGeometry, ApiReply> blankOf(const BlankRouteSnapshot& snapshot,
                                              const ApiQuery& query) {
    if (!snapshot.box)
        return ApiReply::error(404, QStringLiteral("no box selected"));
    const QString flute =
        trimControl(query.value(QStringLiteral("profile"), QString::fromUtf16(kDefaultFlute)));
    const std::optional<BoardProfile> profile = findBoardProfile(snapshot.profiles, flute);
    if (!profile)
        return ApiReply::error(400, QStringLiteral("parameter profile: no such board profile: ") +
                                        flute);
    const SelectedBox& box = *snapshot.box;
    try {
        return computeBlankGeometry({box.length, box.width, box.height}, *profile);
    } catch (const Exception& e) {
        return ApiReply::error(422, e.message());
    }
}

ApiReply withBlank(const BlankRouteSnapshot& snapshot, const ApiQuery& query,
                   const std::function<ApiReply(const BlankGeometry&)>& answer) {
    auto blank = blankOf(snapshot, query);
    if (auto* reply = std::get_if<ApiReply>(&blank))
        return *reply;
    return answer(std::get<BlankGeometry>(blank));
}
} // namespace

ApiReply blankReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query) {
    return withBlank(snapshot, query, [](const BlankGeometry& g) {
        QJsonArray panels;
        for (double p : g.panelsMm)
            panels.append(clean(p));
        const QJsonObject o{{"profile", g.flute},
                            {"thicknessMm", clean(g.thicknessMm)},
                            {"inner", apiSizeObject(g.inner)},
                            {"outer", apiSizeObject(g.outer)},
                            {"panelsMm", panels},
                            {"glueFlapMm", clean(g.glueFlapMm)},
                            {"flapMm", clean(g.flapMm)},
                            {"bodyHeightMm", clean(g.bodyHeightMm)},
                            {"slotMm", clean(g.slotMm)},
                            {"blankLengthMm", clean(g.blankLengthMm)},
                            {"blankWidthMm", clean(g.blankWidthMm)},
                            {"blankAreaM2", clean(g.blankAreaM2)}};
        return ApiReply::json(QJsonDocument(o).toJson(QJsonDocument::Compact));
    });
}

ApiReply dielineSvgReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query) {
    return withBlank(snapshot, query, [&snapshot](const BlankGeometry& g) {
        ApiReply reply;
        reply.contentType = "image/svg+xml";
        reply.body = dielineSvg(buildDieline(g), dielineTitle(*snapshot.box, g.flute));
        return reply;
    });
}

ApiReply dielineDxfReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query) {
    return withBlank(snapshot, query, [](const BlankGeometry& g) {
        ApiReply reply;
        reply.contentType = "image/vnd.dxf";
        reply.body = dielineDxf(buildDieline(g));
        return reply;
    });
}

void addBlankRoutes(JsonApiServer& server, BlankSnapshotProvider provider) {
    const auto route = [&server, provider](const char* path, auto answer) {
        server.addRoute(QLatin1String(path), [provider, answer](const ApiQuery& query) {
            return answer(provider(), query);
        });
    };
    route("/api/selected-box/blank", blankReply);
    route("/api/selected-box/dieline.svg", dielineSvgReply);
    route("/api/selected-box/dieline.dxf", dielineDxfReply);
}

QString dielineTitle(const SelectedBox& box, const QString& flute) {
    QString name = trimControl(box.designation);
    if (!trimControl(box.number).isEmpty())
        name += QStringLiteral(" №") + trimControl(box.number);
    name += u' ' + flute;
    name = trimControl(name);
    for (QChar& c : name)
        if (c.unicode() < 0x20)
            c = u' ';
    return name;
}

QString dielineFileBaseName(const SelectedBox& box, const QString& flute) {
    return safeFileName(dielineTitle(box, flute));
}

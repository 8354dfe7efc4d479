#include "handoff/blank_routes.h"

#include "base/errors.h"
#include "box/blank_geometry.h"
#include "box/dieline.h"
#include "box/dieline_dxf.h"
#include "box/dieline_svg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <variant>

namespace {
QJsonObject sizeObject(const BoxSizeMm& s) {
    return {{"length", s.length}, {"width", s.width}, {"height", s.height}};
}

// The blank of the snapshot's box in the asked profile, or the reply that says why there is none.
std::variant<BlankGeometry, ApiReply> blankOf(const BlankRouteSnapshot& snapshot,
                                              const ApiQuery& query) {
    if (!snapshot.box)
        return ApiReply::error(404, QStringLiteral("ящик не выбран"));
    const QString flute = query.value(QStringLiteral("profile"), QString::fromUtf16(kDefaultFlute));
    const std::optional<BoardProfile> profile = findBoardProfile(snapshot.profiles, flute);
    if (!profile)
        return ApiReply::error(400, QStringLiteral("неизвестный профиль картона: ") + flute);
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
            panels.append(p);
        const QJsonObject o{{"profile", g.flute},
                            {"thicknessMm", g.thicknessMm},
                            {"inner", sizeObject(g.inner)},
                            {"outer", sizeObject(g.outer)},
                            {"panelsMm", panels},
                            {"glueFlapMm", g.glueFlapMm},
                            {"flapMm", g.flapMm},
                            {"bodyHeightMm", g.bodyHeightMm},
                            {"slotMm", g.slotMm},
                            {"blankLengthMm", g.blankLengthMm},
                            {"blankWidthMm", g.blankWidthMm},
                            {"blankAreaM2", g.blankAreaM2}};
        return ApiReply::json(QJsonDocument(o).toJson(QJsonDocument::Compact));
    });
}

ApiReply dielineSvgReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query) {
    return withBlank(snapshot, query, [&snapshot](const BlankGeometry& g) {
        ApiReply reply;
        reply.contentType = "image/svg+xml";
        reply.body = dielineSvg(buildDieline(g), dielineFileBaseName(*snapshot.box, g.flute));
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

QString dielineFileBaseName(const SelectedBox& box, const QString& flute) {
    QString name = box.designation.trimmed();
    if (!box.number.trimmed().isEmpty())
        name += QStringLiteral(" №") + box.number.trimmed();
    name += u' ' + flute;
    QString safe;
    for (QChar c : name.trimmed())
        safe += (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) ? u'_' : c;
    return safe;
}

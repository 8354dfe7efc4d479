#pragma once

#include "box/board_profile.h"
#include "box/box_blank.h"
#include "handoff/json_api_server.h"

#include <functional>
#include <optional>
#include <vector>

// What the blank routes read: the current box (none when the grid has no current row) and the
// catalogue's board profiles. The window hands over a copy under a lock; the routes never touch
// the window or its database connection.
struct BlankRouteSnapshot {
    std::optional<SelectedBox> box;
    std::vector<BoardProfile> profiles;
};
using BlankSnapshotProvider = std::function<BlankRouteSnapshot()>;

// GET /api/selected-box/blank: the thickness-aware blank of the current box as a JSON object;
// ?profile=BC chooses the board (B when not given). 404 without a current box, 400 for an
// unknown profile, 422 when no blank can be drawn for the box (the message says why).
ApiReply blankReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query);
// GET /api/selected-box/dieline.svg and /dieline.dxf: the dieline of the same blank.
ApiReply dielineSvgReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query);
ApiReply dielineDxfReply(const BlankRouteSnapshot& snapshot, const ApiQuery& query);

// Registers the three routes on the server (before start()).
void addBlankRoutes(JsonApiServer& server, BlankSnapshotProvider provider);

// The title a dieline file carries inside: designation, box number and flute
// ("ГОСТ 16535-95 №10/1 B"), control characters as blanks.
QString dielineTitle(const SelectedBox& box, const QString& flute);
// The name of a dieline file for a box: its title without characters that file systems refuse
// ("ГОСТ 16535-95 №10_1 B").
QString dielineFileBaseName(const SelectedBox& box, const QString& flute);

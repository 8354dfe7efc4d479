#pragma once

#include "handoff/json_api_server.h"
#include "load/load_snapshot.h"

// The JSON API's routes of the load layer, as plain functions of a request's query and a snapshot
// of the catalogue (testable without the server). Bad parameters answer 400 with an error naming
// the parameter.

// GET /api/fit?length=…&width=…&height=…[&clearance=2.5][&tipping=0|1][&alongLength=1]
//     [&alongWidth=1][&alongHeight=1][&limit=50]
// {"boxes":[{"gost","boxNumber","length","width","height","fillPercent"},…],"total":n}, the
// least wasted volume first; at most `limit` boxes (1 … 1000).
ApiReply fitRoute(const ApiQuery& query, const LoadSnapshot& snapshot);

// GET /api/selected-box/strength?massKg=…[&stackHeightMm=2500][&days=…][&humidity=…]
//     [&printCoverage=…][&profile=B][&grade=…]
// {"bctN","requiredN","marginPercent","pass","maxStackHeightMm",…} and the inputs used; a figure
// the catalogue lacks gives "pass":null and "missing" naming it. `grade` stands for the box's own
// grade (the pallet route's bottom-box check takes it too).
ApiReply strengthRoute(const ApiQuery& query, const LoadSnapshot& snapshot);

// GET /api/selected-box/pallet[?pallet=1200x800][&maxHeightMm=1800][&palletHeightMm=144]
//     [&overhangMm=0][&profile=B][&massKg=…][&maxLoadKg=…][&grade=…]
// {"pallet","boxesPerLayer","layers","boxesPerPallet","areaUsePercent","layer":[{"x","y",
// "length","width"},…],…}.
ApiReply palletRoute(const ApiQuery& query, const LoadSnapshot& snapshot);

// Registers the three routes on the server; each request reads the holder's current snapshot.
void addLoadRoutes(JsonApiServer& server, const LoadSnapshotHolder& holder);

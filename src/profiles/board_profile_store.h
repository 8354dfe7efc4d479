#pragma once

#include "box/board_profile.h"

#include <functional>
#include <vector>

class DbConnection;

// The board profiles of the catalogue (table BoardProfiles, created by the schema scripts).
// An empty table is filled with defaultBoardProfiles() on first use; when it takes no write then
// (a read-only catalogue, another program writing) nothing is returned, and the caller works with
// the defaults unsaved. A figure stored as NULL reads as NaN (a missing figure, refused when a
// blank is drawn).
std::vector<BoardProfile> loadBoardProfiles(DbConnection& connection);

// Saves the profiles in one transaction: each one replaces the stored profile of its flute, or
// is added. Nothing is written unless every profile is sound (boardProfileProblem) and no flute
// name repeats; the failure says which profile and figure is wrong. `loaded` are the profiles as
// they were read before the user edited them: one still equal to its loaded self is not written,
// so what another desktop saved meanwhile stays. `alongside` runs in the same transaction before
// it commits (the notice to other desktops), so the save and it take effect together or not at all.
void saveBoardProfiles(DbConnection& connection, const std::vector<BoardProfile>& profiles,
                       const std::vector<BoardProfile>& loaded = {},
                       const std::function<void()>& alongside = {});

#pragma once

#include "box/board_profile.h"

#include <vector>

class DbConnection;

// The board profiles of the catalogue (table BoardProfiles, created by the schema scripts).
// An empty table is filled with defaultBoardProfiles() on first use; a figure stored as NULL
// reads as NaN (a missing figure, refused when a blank is drawn).
std::vector<BoardProfile> loadBoardProfiles(DbConnection& connection);

// Saves the profiles in one transaction: each one replaces the stored profile of its flute, or
// is added. Nothing is written unless every profile is sound (boardProfileProblem) and no flute
// name repeats; the failure says which profile and figure is wrong.
void saveBoardProfiles(DbConnection& connection, const std::vector<BoardProfile>& profiles);

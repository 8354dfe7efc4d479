#pragma once

#include "load/pallet_pattern.h"

#include <QString>
#include <QStringView>
#include <optional>

// The height of the wooden pallets of those sizes in the European pool: 1200 × 800 × 144 mm
// (EN 13698-1, UIC 435-2) and 1000 × 1200 × 144 mm (EPAL 3).
constexpr double kDefaultPalletHeightMm = 144;

// A pallet load of identical boxes (outer sizes). The pallet sizes 1200 × 800 and 1200 × 1000 are
// those of ГОСТ 21140-88; the heights are the user's (defaults: 1 800 mm load height including the
// pallet).
struct PalletRequest {
    double palletLength = 1200;
    double palletWidth = 800;
    double boxLength = 0;
    double boxWidth = 0;
    double boxHeight = 0;
    double maxHeightMm = 1800; // the load's height including the pallet
    double palletHeightMm = kDefaultPalletHeightMm;
    double overhangMm = 0; // allowed beyond each edge of the pallet; 0: none
    std::optional<double> boxMassKg;
    std::optional<double> maxLoadKg; // of the boxes on the pallet
};

struct PalletPlan {
    LayerPattern layer;
    int blockOnly = 0; // boxes per layer of the best block pattern
    int bound = 0;     // the area bound of a layer
    int layersByHeight = 0;
    int layers = 0; // under the height and, when given, the mass limit
    bool limitedByMass = false;
    int boxesPerPallet = 0;
    double areaUsePercent = 0; // of the pallet's deck
    double loadHeightMm = 0;   // pallet and layers
    std::optional<double> totalMassKg;
};

// Beyond these a request describes no pallet load: they keep the search's memory and time, and
// the totals, within bounds whatever sizes are typed or sent.
constexpr double kMaxPalletSideMm = 100000;
constexpr double kMaxLoadHeightMm = 100000;
constexpr int kMaxBoxesPerLayer = 10000;
constexpr int kMaxLayers = 100000;
constexpr double kMaxPalletMassKg = 100000; // of a box and of the whole load, as the view takes

// The figure of a request that is wrong, so that a caller can point at its own field for it.
enum class PalletFigure {
    PalletSize,
    BoxSize,
    PalletHeight,
    LoadHeight,
    Overhang,
    BoxMass,
    MaxLoad
};

struct PalletRequestFault {
    PalletFigure figure;
    QString message; // names the figure, in Russian
};

// Why the request cannot be planned; none when it can.
std::optional<PalletRequestFault> palletRequestFault(const PalletRequest& request);

// Layer pattern (full search), layers and totals. Call only for a request without error.
PalletPlan planPallet(const PalletRequest& request);

// "1200x800" (also "1200×800", "1200*800", blanks allowed) into two positive sizes.
bool parsePalletSize(QStringView text, double& length, double& width);

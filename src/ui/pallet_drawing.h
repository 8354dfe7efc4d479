#pragma once

#include "load/pallet_plan.h"

#include <QRectF>
#include <QString>

class QPainter;

// What the drawings of a pallet load show.
struct PalletDrawing {
    double palletLength = 1200;
    double palletWidth = 800;
    double palletHeight = kDefaultPalletHeightMm;
    double boxHeight = 0;
    PalletPlan plan;
};

// The layer from above, boxes numbered in placing order, scaled into `area` (device units).
void paintLayerTop(QPainter& painter, const QRectF& area, const PalletDrawing& drawing);
// The load from the side (along the pallet's length): the pallet and its layers.
void paintLoadSide(QPainter& painter, const QRectF& area, const PalletDrawing& drawing);

// The layer drawing as a file at true size (1 unit = 1 mm), written as a whole file (AtomicFile).
// Throws FileError when the file cannot be written.
void exportLayerSvg(const QString& path, const PalletDrawing& drawing);
void exportLayerPdf(const QString& path, const PalletDrawing& drawing);

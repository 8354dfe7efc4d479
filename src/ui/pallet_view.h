#pragma once

#include "load/load_snapshot.h"
#include "ui/pallet_drawing.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// A widget that paints one of the drawings of the pallet view.
class PalletPicture : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    PalletPicture(QWidget* parent, Painter painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_painter;
};

// "Паллета" of the window's current box: pallet and limits in, the layer pattern, the number of
// layers and boxes, area use, mass and the bottom box's strength out, with the layer from above
// and the load from the side; the layer drawing exports as SVG or PDF.
class PalletView : public QWidget {
    Q_OBJECT
public:
    // `exportFolder`: where the last export went, shared with the window's other exports.
    explicit PalletView(QString* exportFolder, QWidget* parent = nullptr);

    void setSnapshot(const LoadSnapshot& snapshot);
    void recalculate();
    void exportLayer(bool pdf); // asks for the file through Dialogs::getSaveFileName
    const PalletDrawing& drawing() const { return m_drawing; }

    QComboBox* FPalletSize;
    QDoubleSpinBox* FPalletLength;
    QDoubleSpinBox* FPalletWidth;
    QDoubleSpinBox* FPalletMaxHeight;
    QDoubleSpinBox* FPalletHeight;
    QDoubleSpinBox* FPalletOverhang;
    QDoubleSpinBox* FPalletBoxMass;
    QDoubleSpinBox* FPalletMaxLoad;
    QComboBox* FPalletProfile;
    QComboBox* FPalletGrade; // for the bottom box's strength
    QLabel* FPalletSummary;
    PalletPicture* FPalletTop;
    PalletPicture* FPalletSide;
    QPushButton* BPalletSvg;
    QPushButton* BPalletPdf;

private:
    QString* m_exportFolder;
    LoadSnapshot m_snapshot;
    PalletDrawing m_drawing;
    bool m_valid = false;
    int m_gradeBoxId = 0;
};

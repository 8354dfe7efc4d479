#pragma once

#include "box/blank_geometry.h"
#include "box/board_profile.h"
#include "box/box_blank.h"
#include "box/dieline.h"

#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

// Draws a dieline scaled to fit: cut lines solid red, creases dashed blue, dimension lines for
// the joint, the panels, the flaps, the body and the overall size, and a legend. Without a
// dieline it shows `message` instead.
class DielineCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DielineCanvas(QWidget* parent = nullptr);
    void show(const Dieline& dieline);
    void showMessage(const QString& message);
    const std::optional<Dieline>& dieline() const { return m_dieline; }
    const QString& message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Dieline> m_dieline;
    QString m_message;
};

// The "Развёртка" view: a profile chooser, the drawing of the current box's dieline, its sizes
// and consumption under it, and the export buttons. It only shows; the window reacts to its
// signals (exports, the profiles dialog).
class DielineView : public QWidget {
    Q_OBJECT
public:
    explicit DielineView(QWidget* parent = nullptr);

    // The profiles to choose from; the chosen flute stays chosen while it exists, else B.
    void setProfiles(const std::vector<BoardProfile>& profiles);
    // The box to draw; none: the view asks for one.
    void setBox(const std::optional<SelectedBox>& box);

    QString currentFlute() const;
    const std::optional<SelectedBox>& box() const { return m_box; }
    // The blank of the box in the chosen profile; none when there is no box or it cannot be drawn
    // (then problem() says why).
    const std::optional<BlankGeometry>& blankGeometry() const { return m_geometry; }
    const QString& problem() const { return m_problem; }

    QComboBox* FProfileChooser = nullptr;
    QPushButton* BBoardProfiles = nullptr;
    QPushButton* BExportSvg = nullptr;
    QPushButton* BExportPdf = nullptr;
    QPushButton* BExportDxf = nullptr;
    QPushButton* BExportCf2 = nullptr;
    DielineCanvas* FDielineCanvas = nullptr;
    QLabel* FBlankFigures = nullptr;

signals:
    void exportRequested(const QString& format); // "svg", "pdf", "dxf", "cf2"
    void editProfilesRequested();

private:
    void refresh();

    std::vector<BoardProfile> m_profiles;
    std::optional<SelectedBox> m_box;
    std::optional<BlankGeometry> m_geometry;
    QString m_problem;
};

// The figures under the drawing: inner, outer and blank sizes, area, board per 1000 boxes.
QString blankFiguresText(const BlankGeometry& geometry);

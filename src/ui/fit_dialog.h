#pragma once

#include "load/catalog_boxes.h"
#include "load/fit_search.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableWidget;

// "Подбор ящика": the product's sizes in, the catalogue's boxes that hold it out, least wasted
// volume first. Searches as the figures change; a double click on a row (or Enter) asks the
// window to open that standard with that box current.
class FitBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit FitBoxDialog(QWidget* parent = nullptr);

    // The boxes searched (every box of every dimensional standard).
    void setBoxes(std::shared_ptr<const std::vector<CatalogBox>> boxes);
    FitRequest request() const;
    void search();

    QDoubleSpinBox* FFitLength;
    QDoubleSpinBox* FFitWidth;
    QDoubleSpinBox* FFitHeight;
    QDoubleSpinBox* FFitClearance;
    QCheckBox* FFitTipping;
    QSpinBox* FFitAlongLength;
    QSpinBox* FFitAlongWidth;
    QSpinBox* FFitAlongHeight;
    QTableWidget* FFitResults;
    QLabel* FFitStatus;

signals:
    void boxChosen(int standardId, int boxId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // Enter on a found row

private:
    void openRow(int row);

    std::shared_ptr<const std::vector<CatalogBox>> m_boxes;
    std::vector<FitResult> m_found;
};

#pragma once

#include "box/board_profile.h"
#include "load/board_grades.h"
#include "load/catalog_boxes.h"
#include "load/pallet_plan.h"
#include "load/stack_strength.h"

#include <QMutex>
#include <memory>
#include <optional>
#include <vector>

// What the strength check and the pallet plan read of the catalogue, handed by the window to the
// JSON API's threads. Each part is shared and never changed once handed over: the window replaces
// a part instead, so a reader keeps a consistent copy for as long as it needs one.
struct LoadSnapshot {
    std::shared_ptr<const std::vector<CatalogBox>> boxes;
    std::shared_ptr<const std::vector<BoardGrade>> grades;
    std::shared_ptr<const StrengthFactors> factors;
    std::shared_ptr<const std::vector<BoardProfile>> profiles;
    std::optional<CatalogBox> selected; // the window's current box
};

// The one place the snapshot is swapped and copied, under its lock.
class LoadSnapshotHolder {
public:
    LoadSnapshot get() const {
        QMutexLocker lock(&m_lock);
        return m_snapshot;
    }
    template <typename F> void update(F&& change) {
        QMutexLocker lock(&m_lock);
        change(m_snapshot);
    }

private:
    mutable QMutex m_lock;
    LoadSnapshot m_snapshot;
};

// The outer sizes of a catalogue box (inner sizes) made of the profile's board.
BoxSizeMm outerSizesOf(const CatalogBox& box, const BoardProfile& profile);

// The strength check's input for a catalogue box: its grade's ECT (empty when the grades table
// lacks the grade or its ECT), the profile's thickness, the outer sizes. The caller fills the
// mass, the stack and the conditions.
StrengthInput strengthInputFor(const CatalogBox& box, const BoardProfile& profile,
                               const std::vector<BoardGrade>& grades);

// A pallet request for the box's outer sizes; the caller sets the pallet and the limits.
PalletRequest palletRequestFor(const CatalogBox& box, const BoardProfile& profile);

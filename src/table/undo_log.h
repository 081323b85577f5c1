// The undo log: up to 64 steps, each a list of records that together reverse
// one command. The log only stores; Document records the changes it makes and
// applies the records to the table on undo and redo (undo_apply.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "table/poi_row.h"

namespace orv::table {

// Which base point a changed or deleted row was, so that undo makes it the
// base point again.
enum class BaseRole : std::uint8_t {
    None,             // an ordinary row
    BasePoint,        // the base-point row
    PinnedBasePoint,  // the pinned base-point row at row 0 (its changes do not
                      // make the document modified)
};

// Whether a step is being undone or redone.
enum class Direction : std::uint8_t { Undo, Redo };

// One record per kind of change. Each holds what undoing and redoing that
// change needs; undo_apply.cpp applies it in either direction. A new kind is
// one struct here, its line in UndoRecord, and its apply and finish functions
// there.

// One cell changed.
struct CellChanged {
    std::int32_t row = 0;
    int column = 0;
    bool was_modified = false;  // the modified flag before the change
    BaseRole base_role = BaseRole::None;
    // The cell's other value, exchanged with the cell's on every undo and
    // redo: the value before the change while the record waits to be undone,
    // the value after it while it waits to be redone. Text for name, phone and
    // memo; units (kNoCoord: empty) for a coordinate.
    std::u16string text;
    std::int32_t coord = kNoCoord;
};

// A row was inserted.
struct RowInserted {
    std::int32_t row = 0;
    bool was_modified = false;
    bool pinned_base = false;         // the pinned base-point row went in at row 0
    std::int32_t base_before = -1;    // the base-point row before the insert
    std::optional<PoiFields> fields;  // the row's values, kept when first undone
};

// A row was deleted.
struct RowDeleted {
    std::int32_t row = 0;
    bool was_modified = false;
    BaseRole base_role = BaseRole::None;
    PoiFields fields;
};

// A row moved one place up or down.
struct RowMoved {
    std::int32_t row = 0;  // where the moved POI is now: after the move until
                           // undone, before it once undone
    bool up = false;
    bool was_modified = false;
};

// The rows were sorted.
struct Sorted {
    int column = 0;
    bool ascending = true;
    bool was_modified = false;
    std::vector<std::uint32_t> new_index;  // for each row in the old order, its new index
};

// The base point moved to another row.
struct BasePointChanged {
    std::int32_t base_before = -1;
    std::int32_t base_after = -1;
};

// The distance column was shown or hidden. Hiding it deletes a pinned
// base-point row first, as a RowDeleted record of the same step.
struct DistanceToggled {
    std::int32_t base_before = -1;
};

using UndoRecord = std::variant<CellChanged, RowInserted, RowDeleted, RowMoved, Sorted,
                                BasePointChanged, DistanceToggled>;

using UndoStep = std::vector<UndoRecord>;  // oldest record first

class UndoLog {
  public:
    static constexpr int kSteps = 64;

    enum class Mode : int {
        NewStep = 0,        // the next record starts a new step
        Open = 1,           // a step is open; records join it
        PendingInsert = 4,  // the next insert record is held aside
        Off = 5,            // recording is off
    };

    Mode mode() const { return mode_; }
    void set_mode(Mode m) { mode_ = m; }
    // Commands call this when they begin: their records form one new step.
    void begin_step() { mode_ = Mode::NewStep; }

    // Stores a record by the group mode. Returns the stored record, or nullptr
    // when recording is off. A pending insert still held when a new step
    // starts is first closed as a step of its own.
    UndoRecord* record(UndoRecord rec);
    // Whether a cell change is to be recorded now: in a new step, or in an
    // open step whose newest record is a cell change.
    bool wants_cell_record() const;

    bool has_pending() const { return pending_.has_value(); }
    const UndoRecord* pending() const { return pending_ ? &*pending_ : nullptr; }
    // The pending insert becomes a step of its own (the new row was named).
    void commit_pending();
    void discard_pending() { pending_.reset(); }

    int index() const { return index_; }
    bool can_undo() const { return index_ >= 0; }
    bool can_redo() const {
        return index_ < kSteps - 1 && !steps_[static_cast<std::size_t>(index_ + 1)].empty();
    }
    UndoStep& step(int i) { return steps_[static_cast<std::size_t>(i)]; }
    void set_index(int i) { index_ = i; }

    // Frees the steps from slot k to the last (k = 0 clears the log).
    void free_from(int k);
    void clear();

  private:
    void open_new_step();

    std::array<UndoStep, kSteps> steps_;
    int index_ = -1;
    Mode mode_ = Mode::NewStep;
    std::optional<UndoRecord> pending_;
};

}  // namespace orv::table

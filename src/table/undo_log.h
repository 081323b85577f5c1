// The undo log: up to 64 steps, each a list of records that together reverse
// one command. The log only stores; Document applies records to the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "table/poi_row.h"

namespace orv::table {

enum class UndoKind : int {
    Cell = 2,            // one cell changed
    Insert = 3,          // a row was inserted
    Delete = 4,          // a row was deleted
    MoveUp = 5,          // a row moved up
    MoveDown = 6,        // a row moved down
    Sort = 7,            // the rows were sorted
    BasePoint = 8,       // the base point was set
    DistanceSwitch = 9,  // the distance column was shown or hidden
};

// Previous value of a changed cell: text for name/phone/memo, units for a
// coordinate.
struct CellPayload {
    int column = 0;
    std::u16string text;
    std::int32_t coord = kNoCoord;
};
// A row's values: filled for deletes when recorded, for inserts when first undone.
struct RowPayload {
    std::optional<PoiFields> fields;
    int base_at_record = -1;  // inserts: the base-point row when recorded
};
// A sort: the direction, and for each row in the old order its new index.
struct SortPayload {
    bool ascending = true;
    std::vector<std::uint32_t> new_index;
};

struct UndoRecord {
    UndoKind kind = UndoKind::Cell;
    // The row concerned. Moves: where the POI went; BasePoint and
    // DistanceSwitch: the base-point row before the change; Sort: row count.
    std::int32_t row = 0;
    // The modified flag when recorded (BasePoint: the base-point row after).
    std::int32_t saved = 0;
    // Cell/Delete: 2 pinned base-point row, 1 base-point row, 0 other.
    // Insert: 2 when the pinned base-point row goes in at row 0. Sort: column.
    std::int32_t extra = 0;
    std::variant<std::monostate, CellPayload, RowPayload, SortPayload> payload;
};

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

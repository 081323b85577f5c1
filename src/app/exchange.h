// POIs passed to and from other programs: the records this program sends for
// its selected rows, and what it does with records it receives (from the
// sibling route editor, or dragged from another of its windows).
#pragma once

#include <vector>

#include "app/app_state.h"
#include "device/transfer_block.h"

namespace orv::app {

// One record per selected row, in table order: name, coordinates in plain
// signed degrees ("%.5f"; empty for none), phone and memo. The memo is empty
// when the document holds coded OV2 records.
std::vector<device::TransferRecord> selected_records(const AppState& app);

// The answer to "can you take POIs now": busy while a command runs, refused
// unless the table is an ordinary POI list, else ready.
int receive_answer(const AppState& app, bool command_running);

struct ReceiveResult {
    int inserted = 0;
    int dropped = 0;  // refused as duplicates: message 14214 with this number
};

// Inserts received records as one undo step, selected, the first brought
// into view. `at` is the drop row, or -1 for a route block (before the first
// selected row, after the last row when none is selected, never before the
// pinned base-point row). With Check Name on, a record whose name a row has
// already is dropped with all its fields. Coordinates, phone and memo go
// through the cells' setters; route and sibling blocks bring no phone or
// memo, and memos are ignored while the document holds coded OV2 records.
ReceiveResult receive_records(AppState& app, device::BlockKind kind,
                              const std::vector<device::TransferRecord>& records, int at);

}  // namespace orv::app

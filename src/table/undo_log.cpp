/*
 * Stores undo records in kSteps slots, with index_ naming the newest step undo would take. record
 * routes each record by mode_: it drops it when Off, holds it in pending_ during PendingInsert,
 * appends it to a freshly opened slot on NewStep, or appends it to the current slot when Open.
 * Opening a slot frees every slot from the new index on, so a new command discards what redo could
 * have taken.
 */
#include "table/undo_log.h"

#include <utility>

namespace orv::table {

void UndoLog::open_new_step() {
    ++index_;
    free_from(index_);
    // With all slots in use, index_ reaches 64; the slots shift down one, losing slot 0, and the
    // new step takes slot 63.
    if (index_ >= kSteps) {
        // Keep the 64 most recent steps: drop the oldest.
        for (int i = 0; i < kSteps - 1; ++i) {
            steps_[static_cast<std::size_t>(i)] =
                std::move(steps_[static_cast<std::size_t>(i + 1)]);
        }
        steps_[kSteps - 1].clear();
        index_ = kSteps - 1;
    }
}

UndoRecord* UndoLog::record(UndoRecord rec) {
    switch (mode_) {
        case Mode::Off:
            return nullptr;
        case Mode::PendingInsert:
            pending_ = std::move(rec);
            return &*pending_;
        case Mode::NewStep:
            // An unnamed new row's insert is closed as a step of its own
            // before anything else is recorded.
            commit_pending();
            open_new_step();
            // Later records of the same command join this step until begin_step sets NewStep
            // again.
            mode_ = Mode::Open;
            break;
        case Mode::Open:
            if (index_ < 0) {  // defensive: an open step needs a slot
                mode_ = Mode::NewStep;
                return record(std::move(rec));
            }
            break;
    }
    UndoStep& s = steps_[static_cast<std::size_t>(index_)];
    s.push_back(std::move(rec));
    return &s.back();
}

bool UndoLog::wants_cell_record() const {
    if (mode_ == Mode::NewStep) return true;
    if (mode_ != Mode::Open || index_ < 0) return false;
    const UndoStep& s = steps_[static_cast<std::size_t>(index_)];
    return !s.empty() && std::holds_alternative<CellChanged>(s.back());
}

void UndoLog::commit_pending() {
    if (!pending_) return;
    open_new_step();
    // The held insert becomes the only record of its own slot, and NewStep makes the next record
    // start yet another step.
    steps_[static_cast<std::size_t>(index_)].push_back(std::move(*pending_));
    pending_.reset();
    mode_ = Mode::NewStep;
}

void UndoLog::free_from(int k) {
    for (int i = k < 0 ? 0 : k; i < kSteps; ++i) {
        UndoStep& s = steps_[static_cast<std::size_t>(i)];
        // Swapping with an empty vector releases the step's storage, not only its elements.
        if (!s.empty()) UndoStep().swap(s);
    }
}

void UndoLog::clear() {
    free_from(0);
    index_ = -1;
    mode_ = Mode::NewStep;
    pending_.reset();
}

}  // namespace orv::table

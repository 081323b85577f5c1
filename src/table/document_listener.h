// What the document tells the rest of the program: structural changes for the
// table view, and the notices that the map page and the check-results window
// need. Every method has an empty default so a listener overrides only what
// it uses.
#pragma once

#include <cstdint>

namespace orv::table {

class DocumentListener {
  public:
    virtual ~DocumentListener() = default;

    // Table structure (the view adapter turns these into model signals).
    virtual void rows_inserted(int /*first*/, int /*count*/) {}
    virtual void rows_removed(int /*first*/, int /*count*/) {}
    virtual void rows_changed(int /*first*/, int /*last*/) {}  // cells or distances
    virtual void order_changed() {}                            // rows reordered
    virtual void table_reset() {}                              // anything may have changed
    virtual void selection_changed() {}

    // Map page: called before a row changes or is removed, so the page can
    // drop or refresh its marker; and when a display option the page mirrors
    // changes.
    virtual void page_row_changing(int /*row*/) {}
    virtual void page_notation_changed() {}
    virtual void page_unit_changed() {}
    virtual void page_display_order_changed() {}

    // Check-results window (rows identified by their stable ids).
    virtual void check_cell_changed(std::uint32_t /*row_id*/, int /*column*/) {}
    virtual void check_row_deleted(std::uint32_t /*row_id*/) {}
    virtual void check_rows_exchanged(int /*a*/, int /*b*/) {}
    virtual void check_notation_changed() {}

    // Requests to the view.
    virtual void fit_columns(unsigned /*column_mask*/, bool /*forced*/) {}
    virtual void scroll_to_middle(int /*row*/) {}
    virtual void make_visible(int /*row*/) {}
    virtual void status_text(int /*string_id*/) {}
};

// Column masks for fit_columns.
constexpr unsigned kFitAll = 0x3F;
constexpr unsigned column_bit(int column) {
    return 1u << column;
}

}  // namespace orv::table

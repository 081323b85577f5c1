// Clear fields (command 1021), clear a whole column (1207) and clear the
// addresses in the memos (1208). Each is one undo step.
#pragma once

#include <string>
#include <string_view>

#include "table/document.h"

namespace orv::tools {

// The six boxes of the clear dialog, in its order.
struct ClearChoice {
    bool leading_serial = false;   // the run of digits at the start of the name
    bool trailing_serial = false;  // the run of digits at the end of the name
    bool longitude = false;
    bool latitude = false;
    bool phone = false;  // or the speed limit
    bool memo = false;   // or the camera kind or phone type
    bool any() const {
        return leading_serial || trailing_serial || longitude || latitude || phone || memo;
    }
};

// Which boxes a list of this kind offers: no serials in the speed-camera and
// phonebook lists, no coordinates in a phonebook.
ClearChoice clear_offered(table::TableKind kind);

// A name without its leading or trailing run of digits 0-9, trimmed; the
// name itself when it has no such run or is digits only.
std::u16string without_leading_serial(std::u16string_view name);
std::u16string without_trailing_serial(std::u16string_view name);

// Clears over tools::bulk_rows(), box by box in the dialog's order. When a
// coordinate was cleared and a base point is set, the distances are computed
// again. Returns how many cells changed.
int clear_fields(table::Document& doc, const ClearChoice& choice);

// Empties column 1..4 in every row but the pinned base-point row. Returns
// how many cells changed; another column changes nothing.
int clear_column(table::Document& doc, int column);

// The memo cut before "=>" and trimmed: what clearing the address leaves.
// The memo itself when it holds no "=>".
std::u16string memo_without_address(std::u16string_view memo);
// Cuts every memo before its "=>" (the pinned base-point row's too, which
// does not make the document modified). Returns how many memos changed.
int clear_addresses(table::Document& doc);

}  // namespace orv::tools

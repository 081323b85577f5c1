// Merge fields (command 1018): a target column of the bulk rows becomes
// prefix + suffix, each part a typed text, a running serial number or the
// content of a column. What the dialog may offer is asked here too, so the
// dialog and the command follow one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/document.h"

namespace orv::tools {

// What one part of the merged text is.
enum class MergePart { Text, Serial, Name, Phone, Memo };

// The combo lists of the dialog, in their order: the prefix offers text,
// serial, name, phone, memo; the suffix name, phone, memo, text, serial.
constexpr int kMergeParts = 5;
MergePart prefix_part(int combo_index);
MergePart suffix_part(int combo_index);

// Whether the combination may be merged at all.
bool merge_allowed(MergePart prefix, MergePart suffix);
// The column written: the prefix's column when the prefix is a column,
// otherwise the suffix's column; -1 when neither is a column.
int merge_target(MergePart prefix, MergePart suffix);

struct MergeChoice {
    MergePart prefix = MergePart::Text;
    std::u16string prefix_text;  // the edit of a text or serial prefix, as typed
    MergePart suffix = MergePart::Name;
    std::u16string suffix_text;  // likewise for the suffix
};

// The dialog's OK: the combination is allowed, the text or serial of an
// active edit is not empty after normalisation, a serial is digits 0-9 only,
// and in a favourites list the memo column is not the target.
bool merge_ready(const MergeChoice& choice, bool favourites);

// The serial numbers' width: when the start text begins with "0" and has at
// least two characters, the number of digits of the largest number used
// (start + rows - 1); otherwise 1.
int serial_width(std::u16string_view start_text, std::size_t rows);
// A serial number with at least `width` digits, zero-padded.
std::u16string serial_text(std::uint64_t number, int width);

// Merges over tools::bulk_rows() as one undo step. Each row's merged text is
// cut at 255 characters and written through the target's setter (the name
// normalisation, the phone or the memo setter; a name that would come out
// empty is left as it was). Returns how many cells changed. A choice that is
// not merge_ready changes nothing.
int merge_fields(table::Document& doc, const MergeChoice& choice);

}  // namespace orv::tools

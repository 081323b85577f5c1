// The field setters: how a value from a file, the clipboard or another program
// becomes a cell value. Every reader goes through these so that the table only
// ever holds clean values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/poi_table.h"

namespace orv::table {

constexpr std::size_t kMaxNameChars = 255;
constexpr std::size_t kMaxMemoChars = 255;
constexpr std::size_t kMaxPhoneChars = 18;

// The name check: cut to 255 characters, '>', '|', tab, CR and LF become
// blanks, then normalised. Empty means the record is to be skipped.
std::u16string check_name(std::u16string_view text);

// Whether check_name (name) or the memo rules of an ordinary list keep
// `text` as it is: at most `limit` units, no blank at either end, nothing
// that normalisation removes, and for names no '>' or '|'. Readers test this
// first: it is what most texts are, and it costs no copy.
bool kept_by_clean(std::u16string_view text, std::size_t limit, bool name);

// Whether the phone rules of an ordinary or phonebook list keep `text` as it
// is: at most 18 characters of digits, '+', '-', '*', '#' and single blanks,
// starting and ending with a kept character (or nothing at all).
bool kept_as_phone(std::u16string_view text);

// The phone cell's value for a list of this kind; empty clears the cell.
// Speed-camera lists hold a speed limit: digits only, a non-zero value
// clamped to 20..140 and rounded down to a multiple of 10. Other lists keep
// digits, '+', '-', '*', '#' and single blanks.
std::u16string phone_value(std::u16string_view text, TableKind kind);

// The memo cell's value; empty clears the cell. In a speed-camera list it must
// be one of the camera kinds, in a phonebook one of the phone types (the text
// of either language is accepted and stored in the current language).
std::u16string memo_value(std::u16string_view text, TableKind kind);

// The coordinate setter: a decimal number in degrees to units, kNoCoord when
// the text is not a number or the value is out of the axis range.
std::int32_t coord_value(std::u16string_view text, int axis);

// The fixed values of the special lists, in the current language.
std::u16string camera_kind_text(int index);       // 0..11
int camera_kind_index(std::u16string_view text);  // -1 when none
std::u16string phone_type_text(int index);        // 0..3: general, mobile, work, home
int phone_type_index(std::u16string_view text);   // -1 when none
constexpr int kCameraKinds = 12;
constexpr int kPhoneTypes = 4;

// Puts a row's values through the setters and into the document as undoable
// cell changes (paste and transfer use this on a freshly inserted row).
class Document;
void set_phone(Document& doc, int row, std::u16string_view text);
void set_memo(Document& doc, int row, std::u16string_view text);
void set_coordinate(Document& doc, int row, int column, std::u16string_view text);

}  // namespace orv::table

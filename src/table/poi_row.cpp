/*
 * Builds and replaces the single owned text block of a RowText. Both constructors and the copy go
 * through assign(), which caps each field at 65535 units, copies the three texts into one new
 * block and only then frees the old one. Copy assignment and set() build a complete new row first
 * and move it in.
 */
#include "table/poi_row.h"

#include <algorithm>

namespace orv::table {

namespace {
// Keeps at most 65535 units so the length fits a 16-bit field: a text of 70000 units keeps its
// first 65535.
std::u16string_view capped(std::u16string_view s) {
    return s.substr(0, std::min<std::size_t>(s.size(), 0xFFFF));
}
}  // namespace

RowText::RowText(std::u16string_view name, std::u16string_view phone, std::u16string_view memo) {
    assign(name, phone, memo);
}

RowText::RowText(const RowText& other) {
    assign(other.name(), other.phone(), other.memo());
}

RowText& RowText::operator=(const RowText& other) {
    if (this != &other) {
        RowText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void RowText::assign(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
    a = capped(a);
    b = capped(b);
    c = capped(c);
    const std::size_t total = a.size() + b.size() + c.size();
    char16_t* block = nullptr;
    if (total > 0) {
        block = new char16_t[total];
        char16_t* p = block;
        p = std::copy(a.begin(), a.end(), p);
        p = std::copy(b.begin(), b.end(), p);
        std::copy(c.begin(), c.end(), p);
    }
    // The old block is released only after the copy, so the views a, b and c are read before it
    // goes. A total of zero leaves data_ null with all lengths 0.
    release();
    data_ = block;
    borrowed_ = false;
    len_[0] = static_cast<std::uint16_t>(a.size());
    len_[1] = static_cast<std::uint16_t>(b.size());
    len_[2] = static_cast<std::uint16_t>(c.size());
}

void RowText::set(Field f, std::u16string_view value) {
    // The new value may point into our own block: build the new block first.
    std::u16string_view parts[3] = {name(), phone(), memo()};
    // Only the chosen field is replaced; the other two views still point into the current block,
    // which stays alive until the move below.
    parts[f] = value;
    RowText fresh(parts[0], parts[1], parts[2]);
    *this = std::move(fresh);
}

}  // namespace orv::table

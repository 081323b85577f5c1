// The order of the table's text columns (name, phone, memo) in the user's
// language: ICU collation of that language (English: the root order;
// Traditional Chinese: stroke order) with runs of digits compared by value
// ("a2" before "a10"). Texts the collation finds equal (canonically
// equivalent forms, "a01" and "a1") are then told apart by their UTF-16 code
// units, so that two texts compare equal only when they are identical.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "base/strings.h"

struct UCollator;

namespace orv::table {

class NameOrder {
  public:
    // The order of the English interface until told otherwise.
    NameOrder();
    explicit NameOrder(strings::Language lang) { set_language(lang); }

    // Follows the program's language: zh_TW sorts as Traditional Chinese
    // (stroke order), en as English.
    void set_language(strings::Language lang);
    strings::Language language() const { return language_; }

    // <0, 0, >0 like strcmp: the collation, then the code units.
    int compare(std::u16string_view a, std::u16string_view b) const;

    // The collation's sort key of a text: its bytes compare (memcmp, the
    // shorter first when one is the start of the other) as compare() compares
    // the texts before the code units. Returns its length, and has written
    // it at `out` when that is at most `room` (a zero byte ends every key,
    // and no other byte of it is zero).
    std::size_t key(std::u16string_view text, std::uint8_t* out, std::size_t room) const;

  private:
    strings::Language language_ = strings::Language::En;
    // Shared by every order of one language; ICU allows concurrent use of a
    // collator that is no longer changed. Null when ICU could not give one:
    // then only the code units order the texts.
    std::shared_ptr<const UCollator> collator_;
};

// compare() of the order, for code that orders texts as the table sorts them.
inline int compare_names(const NameOrder& order, std::u16string_view a, std::u16string_view b) {
    return order.compare(a, b);
}

// Sorts `rows` (row numbers in their present order) by their texts in the
// name order, ascending or descending; rows with identical texts keep their
// present order in both directions. Each text's sort key is made once (on two
// threads for large tables) and the sort compares key bytes only, the code
// units only for texts whose keys are equal.
using RowTextOf = std::function<std::u16string_view(std::uint32_t row)>;
void sort_rows_by_name(const NameOrder& order, std::span<std::uint32_t> rows, bool ascending,
                       const RowTextOf& text);

}  // namespace orv::table

// Raw field texts from a file to cell values, for every reader. Each value
// goes through the field setters, but text that the setters would return
// unchanged is recognised first and taken as it is: that is most of what
// files hold, and a million rows should not cost a million trips through the
// general cleaning. Whatever the input format, a field is cleaned by the same
// rules.
#pragma once

#include <string>
#include <string_view>

#include "table/field_setters.h"
#include "table/poi_table.h"

namespace orv::table {

class FieldCleaner {
  public:
    FieldCleaner() = default;
    // `memo_allowed` false: the list holds no memos (coded OV2 records).
    FieldCleaner(TableKind kind, bool memo_allowed) : kind_(kind), memo_allowed_(memo_allowed) {}

    TableKind kind() const { return kind_; }
    bool memo_allowed() const { return memo_allowed_; }

    // Each returns the cell value: `raw` itself when the setter keeps it, else
    // the setter's result, kept in `storage` (which `raw` may view).
    // The name check; empty means the record is to be skipped.
    std::u16string_view name(std::u16string_view raw, std::u16string& storage) const {
        if (kept_by_clean(raw, kMaxNameChars, true)) return raw;
        storage = check_name(raw);
        return storage;
    }
    std::u16string_view phone(std::u16string_view raw, std::u16string& storage) const {
        if (raw.empty() || (kind_ != TableKind::SpeedCamera && kept_as_phone(raw))) return raw;
        storage = phone_value(raw, kind_);
        return storage;
    }
    std::u16string_view memo(std::u16string_view raw, std::u16string& storage) const {
        if (!memo_allowed_) return {};
        if (raw.empty() || (kind_ == TableKind::Ordinary && kept_by_clean(raw, kMaxMemoChars, false)))
            return raw;
        storage = memo_value(raw, kind_);
        return storage;
    }

  private:
    TableKind kind_ = TableKind::Ordinary;
    bool memo_allowed_ = true;
};

}  // namespace orv::table

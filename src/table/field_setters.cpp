/*
 * Turns raw text into cell values. `clean` is the one-pass cleanup shared by names and memos, and
 * the `kept_*` tests report when that cleanup or the phone rules would leave a text unchanged. The
 * `*_value` functions build the stored phone, memo and coordinate values for each list kind. Memos
 * of speed-camera and phonebook lists are matched against fixed texts through `index_in` and
 * stored in the current language. The `set_*` functions run a value through these and pass it to
 * the document as a cell change.
 */
#include "table/field_setters.h"

#include <algorithm>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_scan.h"
#include "table/coord_text.h"
#include "table/document.h"
#include "table/text_norm.h"

namespace orv::table {

namespace {

std::u16string_view cut(std::u16string_view s, std::size_t n) {
    return s.substr(0, std::min(s.size(), n));
}

// One pass over at most `limit` units: tab, CR and LF (and, for names, '>'
// and '|') become blanks, the other removed characters go, and blanks at both
// ends are trimmed.
std::u16string clean(std::u16string_view text, std::size_t limit, bool name) {
    // The cut comes before the pass, so only the first `limit` units are looked at; trimming may
    // leave the result shorter still.
    text = cut(text, limit);
    std::u16string s;
    s.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || (name && (c == u'>' || c == u'|'))) {
            s += u' ';
        } else if (!is_removed_char(c)) {
            s += c;
        }
    }
    // Both the ASCII space and the ideographic space U+3000 are trimmed at the ends; blanks made
    // from tabs or line breaks inside the text stay.
    auto blank = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    std::size_t end = s.size();
    while (end > 0 && blank(s[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && blank(s[begin])) ++begin;
    // A new string is built only when something was actually trimmed.
    if (begin != 0 || end != s.size()) s = s.substr(begin, end - begin);
    return s;
}

int index_in(std::u16string_view text, int first_id, int count) {
    using orv::strings::Language;
    // Tries the current language, then ZhTW, then English, and returns the index of the first of
    // the `count` consecutive string ids whose text matches, or -1 if none does.
    for (Language lang : {orv::strings::language(), Language::ZhTW, Language::En}) {
        for (int i = 0; i < count; ++i) {
            if (orv::strings::to_utf16(orv::strings::text(lang, first_id + i)) == text) return i;
        }
    }
    return -1;
}

}  // namespace

std::u16string check_name(std::u16string_view text) { return clean(text, kMaxNameChars, true); }

bool kept_by_clean(std::u16string_view s, std::size_t limit, bool name) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    if (s.size() > limit) return false;
    if (!s.empty() && (blank(s.front()) || blank(s.back()))) return false;
    // Most texts hold nothing to look at; a unit in the range of the
    // invisible marks may still be one that normalisation keeps.
    for (std::size_t i = base::scan::first_to_look_at(s, name); i < s.size();
         i += 1 + base::scan::first_to_look_at(s.substr(i + 1), name)) {
        // Units below 0x20 are rejected because `clean` would turn tab, CR and LF into blanks.
        // Only the units the scanner points at are checked.
        if (s[i] < 0x20 || is_removed_char(s[i]) || (name && (s[i] == u'>' || s[i] == u'|'))) return false;
    }
    return true;
}

bool kept_as_phone(std::u16string_view s) {
    auto kept = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'*' || c == u'#';
    };
    if (s.empty()) return true;
    if (s.size() > kMaxPhoneChars || !kept(s.front()) || !kept(s.back())) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // An inner blank passes only when the unit before it is not a blank: "12 34" is kept, "12
        // 34" is not.
        if (!kept(s[i]) && (s[i] != u' ' || s[i - 1] == u' ')) return false;
    }
    return true;
}

std::u16string phone_value(std::u16string_view text, TableKind kind) {
    std::u16string s = normalize(text);
    if (s.empty()) return s;
    if (kind == TableKind::SpeedCamera) {
        long long v = 0;
        for (char16_t c : s) {
            // Any non-digit clears the whole speed limit.
            if (c < u'0' || c > u'9') return {};
            if (v < 1000) v = v * 10 + (c - u'0');  // anything past 1000 clamps to 140 anyway
        }
        // Worked examples: "75" becomes 70, "5" becomes 20, "999" becomes 140. "0" skips the clamp
        // and is returned as "0".
        if (v != 0) v = std::clamp<long long>(v, 20, 140) / 10 * 10;
        const std::string d = std::to_string(v);
        return std::u16string(d.begin(), d.end());
    }
    // Each run of dropped characters becomes a single blank, except at the start, where such a run
    // is dropped entirely.
    s = normalize(cut(s, kMaxPhoneChars));
    std::u16string out;
    for (char16_t c : s) {
        const bool keep =
            (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'*' || c == u'#';
        if (keep) {
            out += c;
        } else if (!out.empty() && out.back() != u' ') {
            out += u' ';
        }
    }
    // A separator left at the end carries nothing.
    while (!out.empty() && out.back() == u' ') out.pop_back();
    return out;
}

std::u16string memo_value(std::u16string_view text, TableKind kind) {
    if (text.empty()) return {};
    // Unlike names, memos keep '>' and '|'.
    std::u16string s = clean(text, kMaxMemoChars, false);
    if (kind == TableKind::SpeedCamera) {
        const int i = camera_kind_index(s);
        // Text that matches no camera kind clears the cell.
        return i < 0 ? std::u16string() : camera_kind_text(i);
    }
    if (kind == TableKind::Phonebook) {
        const int i = phone_type_index(s);
        return i < 0 ? std::u16string() : phone_type_text(i);
    }
    return s;
}

std::int32_t coord_value(std::u16string_view text, int axis) {
    const NumberCheck check = is_number(text);
    // The text must pass `is_number` and contain at least one digit; otherwise the result is
    // kNoCoord.
    if (!check.is_number || !check.has_digit) return kNoCoord;
    double v = read_decimal(normalize(text));
    // Tiny negatives above -0.000005 are treated as 0 before `validate` converts the value; a
    // failed validation gives kNoCoord.
    if (v > -0.000005 && v <= 0) v = 0;
    return validate(v, axis).value_or(kNoCoord);
}

std::u16string camera_kind_text(int index) {
    return orv::strings::text16(str::kCameraFixed + index);
}
int camera_kind_index(std::u16string_view text) {
    return index_in(text, str::kCameraFixed, kCameraKinds);
}
std::u16string phone_type_text(int index) {
    return orv::strings::text16(str::kPhoneTypeGeneral + index);
}
int phone_type_index(std::u16string_view text) {
    return index_in(text, str::kPhoneTypeGeneral, kPhoneTypes);
}

void set_phone(Document& doc, int row, std::u16string_view text) {
    doc.set_text(row, kColPhone, phone_value(text, doc.table().kind()));
}

void set_memo(Document& doc, int row, std::u16string_view text) {
    doc.set_text(row, kColMemo, memo_value(text, doc.table().kind()));
}

void set_coordinate(Document& doc, int row, int column, std::u16string_view text) {
    // The column number is passed on as the axis for the range check.
    doc.set_coord(row, column, coord_value(text, column));
}

}  // namespace orv::table

// Shared pieces of the fuzz targets: a row sink that keeps the rows in a real
// POI table (so row construction is exercised) and checks every row it gets,
// and a driver that runs a reader with Mode Open and then with Mode Import
// against the state the Open left behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "formats/codec.h"
#include "formats/format_registry.h"
#include "formats/xml_elements.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_setters.h"
#include "table/poi_table.h"

namespace orv::fuzz {

// Fails the run with a message: libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, std::u16string_view detail = {}) {
    std::fprintf(stderr, "fuzz invariant broken: %s [%s]\n", what,
                 base::utf16_to_utf8(detail).c_str());
    std::abort();
}

#define FUZZ_CHECK(cond, ...)                                             \
    do {                                                                  \
        if (!(cond)) ::orv::fuzz::fail(#cond __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

inline bool coord_ok(std::int32_t v, std::int32_t limit) {
    return v == table::kNoCoord || (v >= -limit && v <= limit);
}

// The checks every row of the table must pass, whatever the input: names
// clean and 1..255 units, phone and memo no longer than their cells,
// coordinates on their axis or empty.
inline void check_fields(const table::PoiFields& f) {
    const std::u16string_view name = f.text.name();
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name.size() <= table::kMaxNameChars, name);
    FUZZ_CHECK(table::check_name(name) == name, name);
    FUZZ_CHECK(f.text.phone().size() <= table::kMaxPhoneChars, f.text.phone());
    FUZZ_CHECK(f.text.memo().size() <= table::kMaxMemoChars, f.text.memo());
    FUZZ_CHECK(coord_ok(f.lon, table::kMaxLongitudeUnits));
    FUZZ_CHECK(coord_ok(f.lat, table::kMaxLatitudeUnits));
}

// A row as it arrives: besides the checks above, its phone is what the phone
// setter leaves for the list kind of that moment (an OV2 file may turn into a
// speed-camera list after ordinary rows were read).
inline void check_new_row(const table::PoiFields& f, table::TableKind kind) {
    check_fields(f);
    FUZZ_CHECK(table::phone_value(f.text.phone(), kind) == f.text.phone(), f.text.phone());
}

// Rows into a POI table: appended in bulk for Open, inserted one by one for
// Import. Import drops names the table holds already (the duplicate check on,
// "drop all"), Open keeps them.
class KeepSink : public formats::RowSink {
  public:
    KeepSink(table::PoiTable& table, formats::Mode mode,
             const formats::DocumentFormatState* state = nullptr)
        : table_(table), mode_(mode), state_(state) {
        for (const table::PoiRow& r : table_.rows()) names_.emplace(r.name());
    }

    bool drop_duplicate(std::u16string_view name) override {
        const bool drop = mode_ == formats::Mode::Import && names_.count(std::u16string(name)) != 0;
        asked_ = name;
        pending_ = !drop;
        return drop;
    }

    void add(table::PoiFields fields) override {
        // A name offered to the duplicate check is the name of the row that
        // follows. (Speed-camera records, all of one name, are not offered.)
        if (pending_) FUZZ_CHECK(asked_ == fields.text.name(), fields.text.name());
        pending_ = false;
        check_new_row(fields, state_ != nullptr ? state_->kind : table::TableKind::Ordinary);
        names_.emplace(fields.text.name());
        if (mode_ == formats::Mode::Open) {
            table_.append_bulk(std::move(fields));
        } else {
            table_.insert(table_.size(), std::move(fields), true);
        }
    }

    void progress(std::uint64_t done, std::uint64_t total) override { FUZZ_CHECK(done <= total); }

  private:
    table::PoiTable& table_;
    formats::Mode mode_;
    const formats::DocumentFormatState* state_;
    std::unordered_set<std::u16string> names_;
    std::u16string asked_;
    bool pending_ = false;
};

// The message ids a reader may answer with.
inline bool reader_result_ok(base::Status rc) {
    const int id = rc.message_id();
    return id == 0 || id == 14219 || id == 14224 || id == 14330;
}

// Runs `read(image, ctx, sink)` with Mode Open into a fresh table and state,
// then with Mode Import into the same table against that state, checking
// every row after each. `prepare` may adjust the context before each run.
// The table and the state can be kept by passing `out` and `state_out`.
// Returns the table's final row count.
template <class Read, class Prepare>
int open_then_import(std::string_view image, formats::Format format, Read read, Prepare prepare,
                     table::PoiTable* out = nullptr,
                     formats::DocumentFormatState* state_out = nullptr) {
    formats::DocumentFormatState local_state;
    formats::DocumentFormatState& state = state_out != nullptr ? *state_out : local_state;
    table::PoiTable local;
    table::PoiTable& table = out != nullptr ? *out : local;
    for (formats::Mode mode : {formats::Mode::Open, formats::Mode::Import}) {
        formats::ReadContext ctx;
        ctx.mode = mode;
        ctx.format = format;
        ctx.state = &state;
        prepare(ctx);
        {
            KeepSink sink(table, mode, &state);
            const base::Status rc = read(image, ctx, sink);
            FUZZ_CHECK(reader_result_ok(rc));
        }
        if (mode == formats::Mode::Open) table.finish_bulk();
        for (const table::PoiRow& r : table.rows()) check_fields(r.fields);
    }
    return table.size();
}

template <class Read>
int open_then_import(std::string_view image, formats::Format format, Read read) {
    return open_then_import(image, format, read, [](formats::ReadContext&) {});
}

// One read with Mode Open into `table`, checking every row; returns the
// reader's result.
template <class Read>
base::Status read_once(std::string_view image, formats::Format format, Read read,
                       table::PoiTable& table, formats::DocumentFormatState& state,
                       std::size_t two_threads_from = formats::ReadTuning().two_threads_from,
                       bool shortcuts = true,
                       std::size_t part_bytes = formats::ReadTuning().part_bytes) {
    const formats::ReadTuning tuning{two_threads_from, part_bytes, shortcuts};
    formats::ReadContext ctx;
    ctx.format = format;
    ctx.state = &state;
    ctx.tuning = &tuning;
    base::Status rc;
    {
        KeepSink sink(table, formats::Mode::Open, &state);
        rc = read(image, ctx, sink);
    }
    table.finish_bulk();
    for (const table::PoiRow& r : table.rows()) check_fields(r.fields);
    return rc;
}

// KML and GPX: reading every element through the XML parser on one thread,
// reading with the shortcuts for plain elements, and reading on two threads
// (in two halves, and in parts of a fifth of the text, whenever element
// starts fall there) give the same answer and rows.
template <class Read>
void check_two_threads(std::string_view image, formats::Format format, Read read) {
    table::PoiTable parsed, one, two, parts;
    formats::DocumentFormatState parsed_state, one_state, two_state, parts_state;
    const auto never = static_cast<std::size_t>(-1);
    const base::Status parsed_rc =
        read_once(image, format, read, parsed, parsed_state, never, false);
    const base::Status one_rc = read_once(image, format, read, one, one_state, never);
    const base::Status two_rc = read_once(image, format, read, two, two_state, 0, true, never);
    const base::Status parts_rc = read_once(image, format, read, parts, parts_state, 0, true,
                                            std::max<std::size_t>(image.size() / 5, 1));
    FUZZ_CHECK(parsed_rc == one_rc);
    FUZZ_CHECK(one_rc == two_rc);
    FUZZ_CHECK(one_rc == parts_rc);
    FUZZ_CHECK(parsed.size() == one.size());
    FUZZ_CHECK(one.size() == two.size());
    FUZZ_CHECK(one.size() == parts.size());
    for (int i = 0; i < one.size(); ++i) {
        FUZZ_CHECK(parsed.row(i).fields == one.row(i).fields);
        FUZZ_CHECK(one.row(i).fields == two.row(i).fields);
        FUZZ_CHECK(one.row(i).fields == parts.row(i).fields);
    }
}

inline int rows_with_coords(const table::PoiTable& table) {
    int n = 0;
    for (const table::PoiRow& r : table.rows()) n += r.has_coords() ? 1 : 0;
    return n;
}

// The rows of a table, as a writer takes them.
inline formats::RowList row_list(const table::PoiTable& table) {
    formats::RowList rows;
    rows.reserve(static_cast<std::size_t>(table.size()));
    for (const table::PoiRow& r : table.rows()) rows.push_back(&r.fields);
    return rows;
}

}  // namespace orv::fuzz

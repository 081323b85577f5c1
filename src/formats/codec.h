// The shape every file codec has: a reader takes the whole file image and
// hands rows to a RowSink; a writer takes the rows to write and hands bytes to
// a base::ByteSink. Codecs know no paths, show nothing and return 0 or a message id.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_sink.h"
#include "table/poi_row.h"
#include "table/poi_table.h"

namespace orv::formats {

// The file operation a codec runs in.
enum class Mode : int { Open = 0, Save = 1, Import = 2, Export = 3 };

// The 21-byte stamp record of OV2 files.
using FileStamp = std::array<std::uint8_t, 21>;

// Per-document state that readers set during Open and check during Import,
// and that writers read (and, for a fresh stamp, update).
struct DocumentFormatState {
    table::TableKind kind = table::TableKind::Ordinary;
    bool favourites = false;
    bool coded_records = false;        // the OV2 file held coded records
    std::optional<FileStamp> stamp;    // the remembered file stamp
};

// Options that come from the settings.
struct FormatOptions {
    bool lng_first = false;       // tab-separated column order follows the display
    bool signal_mark = false;     // write the OV2 stamp record
    bool optimise = true;         // write OV2 skipper records
    int ansi_code_page = 1252;    // the legacy 8-bit code page
};

// Where a reader's rows go. The sink applies the duplicate check and inserts
// the rows; fields arrive already cleaned by the field setters.
class RowSink {
public:
    virtual ~RowSink() = default;
    // True when a row of this name is to be left out (duplicate names, when
    // the check is on). Readers call it before add() for every record.
    virtual bool drop_duplicate(std::u16string_view name) = 0;
    virtual void add(table::PoiFields fields) = 0;
    // The same from the texts, which the sink copies (a sink may keep them
    // its own way instead of one block per row).
    virtual void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
                     std::int32_t lon, std::int32_t lat) {
        table::PoiFields f;
        f.text = table::RowText(name, phone, memo);
        f.lon = lon;
        f.lat = lat;
        add(std::move(f));
    }
    // Progress as bytes consumed of the image.
    virtual void progress(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // Whether to stop reading now (Esc during a long load). Readers ask
    // between records, about as often as they report progress, and then
    // return 0 at once: the rows added so far are all there is.
    virtual bool stop_requested() { return false; }
    // Room for about n rows (a hint, for sinks that keep rows).
    virtual void expect_rows(std::size_t n) { (void)n; }
    // A sink for the rows a reader makes on a helper thread. Once every row
    // before them has been added, they are passed on with take_helper_rows()
    // (which may be called again for rows the helper keeps afterwards).
    // By default the helper keeps its rows, which then go through the
    // duplicate check and add() one by one; a sink that checks nothing may
    // make a helper of its own kind and take its work over whole.
    virtual std::unique_ptr<RowSink> helper_sink();
    virtual void take_helper_rows(RowSink& helper);
};

// A sink that keeps every row as it comes, without a duplicate check: the
// texts in large blocks, the rows in order (orvane-cli, a reader's helper
// thread, benchmarks). Rows a helper kept are taken over whole, blocks and
// all.
class alignas(64) KeepAllSink : public RowSink {
public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { rows.push_back(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        rows.push_back(table::PoiFields{text.keep(name, phone, memo), lon, lat});
    }
    void expect_rows(std::size_t n) override { rows.reserve(n); }
    // Takes the rows of a helper made by helper_sink() over, and the blocks
    // that hold their texts.
    void take_helper_rows(RowSink& helper) override {
        auto& kept = static_cast<KeepAllSink&>(helper);
        text.adopt(std::move(kept.text));
        rows.insert(rows.end(), std::make_move_iterator(kept.rows.begin()),
                    std::make_move_iterator(kept.rows.end()));
        std::vector<table::PoiFields>().swap(kept.rows);
    }
    table::TextArena text;               // the rows' texts, unless too long for it
    std::vector<table::PoiFields> rows;  // their texts may be views into `text`
};

inline std::unique_ptr<RowSink> RowSink::helper_sink() { return std::make_unique<KeepAllSink>(); }

inline void RowSink::take_helper_rows(RowSink& helper) {
    // The helper is one helper_sink() made. Its rows are passed on once:
    // a helper may keep more rows afterwards, to be taken in turn.
    auto& kept = static_cast<KeepAllSink&>(helper);
    for (table::PoiFields& f : kept.rows) {
        if (!drop_duplicate(f.text.name()))
            add(f.text.name(), f.text.phone(), f.text.memo(), f.lon, f.lat);
    }
    std::vector<table::PoiFields>().swap(kept.rows);
    kept.text = table::TextArena();  // the texts were copied
}

struct ReadTuning;

struct ReadContext {
    Mode mode = Mode::Open;
    int format_index = 1;          // in: the chosen codec; out: refined (encoding, phonebook)
    DocumentFormatState* state = nullptr;
    FormatOptions options;
    // How KML and GPX texts are read (formats/xml_elements.h); none: the
    // readers' defaults. Only tests and fuzzing set one.
    const ReadTuning* tuning = nullptr;
    // When set, called (possibly from a helper thread) with ranges of the
    // image that the reader is done with, so that their pages can be given
    // back.
    std::function<void(std::uint64_t from, std::uint64_t to)> done_with;
};

// The rows a writer writes, in order.
using RowList = std::vector<const table::PoiFields*>;

struct WriteContext {
    Mode mode = Mode::Save;
    int format_index = 1;
    DocumentFormatState* state = nullptr;  // kind, coded flag, stamp (a fresh stamp is stored back)
    FormatOptions options;
    // Random source for fresh stamps (bytes 1..255); injectable for tests.
    std::function<std::uint8_t()> random_byte = [] {
        thread_local std::mt19937 rng{std::random_device{}()};
        return static_cast<std::uint8_t>(1 + rng() % 255);
    };
    // Out: rows the format cannot carry and that were left out (KML/GPX rows
    // without a coordinate, phonebook rows without a phone).
    std::uint64_t left_out = 0;
    // Progress per row written.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // A file may be written in several calls of a writer, each with the next
    // rows: only the first writes what stands before the rows (header,
    // byte-order mark, stamp) and only the last what follows them. Writers
    // that need all rows at once (OV2 with skipper records) ignore these.
    bool write_head = true;
    bool write_tail = true;
};

}  // namespace orv::formats

// The shape every file codec has: a reader takes the whole file image and
// hands rows to a RowSink; a writer takes the rows to write and hands bytes to
// a base::ByteSink. Codecs know no paths, show nothing and return a
// base::Status: done or the message id of what went wrong.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_sink.h"
#include "base/status.h"
#include "formats/format.h"
#include "table/poi_row.h"
#include "table/poi_table.h"

namespace orv::formats {

using base::Status;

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
    bool favourites_home_recent = false;  // the favourites reader also takes home and recent destinations
};

class HelperSink;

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
    // A sink for the rows a reader makes on a helper thread, to be passed
    // on to this sink (see HelperSink). By default the helper keeps its rows
    // and passes them through this sink's duplicate check and add() one by
    // one; a sink that checks nothing may make a helper that hands its work
    // over whole.
    virtual std::unique_ptr<HelperSink> helper_sink();
};

// A sink made by another sink (its parent) for the rows a reader makes on a
// helper thread. It keeps them until every row before them has been added
// to the parent; pass_on() then gives them to the parent. Rows are passed on
// once, and their memory is given back then; a helper may keep more rows
// afterwards, to be passed on by another pass_on().
class HelperSink : public RowSink {
public:
    virtual void pass_on() = 0;
};

// Rows kept as they come: their texts in large blocks, the rows in order.
struct KeptRows {
    table::TextArena text;               // the rows' texts, unless too long for it
    std::vector<table::PoiFields> rows;  // their texts may be views into `text`
};

// A helper that keeps every row as it comes, without a duplicate check,
// until pass_on() gives them to its parent (each kind of helper its own
// way). Aligned apart from the parent: the two are used on two threads.
class alignas(64) KeepingHelper : public HelperSink {
public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { kept_.rows.push_back(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        kept_.rows.push_back(table::PoiFields{kept_.text.keep(name, phone, memo), lon, lat});
    }
    void expect_rows(std::size_t n) override { kept_.rows.reserve(n); }

protected:
    // The rows kept so far, which the helper then no longer holds.
    KeptRows take_kept() { return std::exchange(kept_, KeptRows{}); }

private:
    KeptRows kept_;
};

// The default helper: its rows go through the parent's duplicate check and
// add() one by one (the parent copies their texts).
class RowByRowHelper final : public KeepingHelper {
public:
    explicit RowByRowHelper(RowSink& parent) : parent_(parent) {}
    void pass_on() override {
        const KeptRows kept = take_kept();
        for (const table::PoiFields& f : kept.rows) {
            if (!parent_.drop_duplicate(f.text.name()))
                parent_.add(f.text.name(), f.text.phone(), f.text.memo(), f.lon, f.lat);
        }
    }

private:
    RowSink& parent_;
};

inline std::unique_ptr<HelperSink> RowSink::helper_sink() {
    return std::make_unique<RowByRowHelper>(*this);
}

// A sink that keeps every row as it comes, without a duplicate check: the
// texts in large blocks, the rows in order (orvane-cli, benchmarks). Rows a
// helper kept are taken over whole, blocks and all.
class alignas(64) KeepAllSink : public RowSink {
public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { rows.push_back(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        rows.push_back(table::PoiFields{text.keep(name, phone, memo), lon, lat});
    }
    void expect_rows(std::size_t n) override { rows.reserve(n); }
    std::unique_ptr<HelperSink> helper_sink() override;
    // Takes kept rows over after these, with the blocks that hold their
    // texts.
    void take(KeptRows&& kept) {
        text.adopt(std::move(kept.text));
        rows.insert(rows.end(), std::make_move_iterator(kept.rows.begin()),
                    std::make_move_iterator(kept.rows.end()));
        std::vector<table::PoiFields>().swap(kept.rows);
    }
    table::TextArena text;               // the rows' texts, unless too long for it
    std::vector<table::PoiFields> rows;  // their texts may be views into `text`
};

// KeepAllSink's helper: its rows are moved over whole.
class KeepAllHelper final : public KeepingHelper {
public:
    explicit KeepAllHelper(KeepAllSink& parent) : parent_(parent) {}
    void pass_on() override { parent_.take(take_kept()); }

private:
    KeepAllSink& parent_;
};

inline std::unique_ptr<HelperSink> KeepAllSink::helper_sink() {
    return std::make_unique<KeepAllHelper>(*this);
}

struct ReadTuning;

struct ReadContext {
    Mode mode = Mode::Open;
    Format format;  // in: the chosen codec (OV2 unless set); out: refined (encoding, phonebook)
    DocumentFormatState* state = nullptr;
    FormatOptions options;
    // How KML and GPX texts are read (formats/xml_elements.h); none: the
    // readers' defaults. Only tests and fuzzing set one.
    const ReadTuning* tuning = nullptr;
    // When set, called (possibly from a helper thread) with ranges of the
    // image that the reader is done with, so that their pages can be given
    // back.
    std::function<void(std::uint64_t from, std::uint64_t to)> done_with;
    // Out: rows skipped because they have no name (GPX waypoints, text rows).
    std::uint64_t nameless = 0;
};

// The rows a writer writes, in order.
using RowList = std::vector<const table::PoiFields*>;

// A random byte 1..255 from a generator seeded once per thread: the default
// source of fresh file stamps.
std::uint8_t fresh_stamp_byte();

struct WriteContext {
    Mode mode = Mode::Save;
    Format format;                         // OV2 unless set
    DocumentFormatState* state = nullptr;  // kind, coded flag, stamp (a fresh stamp is stored back)
    FormatOptions options;
    // Random source for fresh stamps (bytes 1..255); injectable for tests.
    std::function<std::uint8_t()> random_byte = fresh_stamp_byte;
    // Out: rows the format cannot carry and that were left out (KML/GPX rows
    // without a coordinate, phonebook rows without a phone).
    std::uint64_t left_out = 0;
    // Out: rows written whose texts held characters that the format cannot
    // carry (they are written as '?').
    std::uint64_t replaced = 0;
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

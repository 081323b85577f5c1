// The OV2 POI file: reader and writer.
//
// An OV2 file is a plain sequence of little-endian records, each starting
// with a type byte: deleted records (0), skipper records that head a block
// of records with its bounding box (1), simple, extended, masked, compact and
// coded POI records (2, 3, 15, 23, 29), speed-camera records (30) and the
// 21-byte file stamp (100). Coordinates are int32 in 1e-5 degree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// Reads a whole OV2 image. During Open it sets the table kind (speed-camera
// records), the coded-record flag and the remembered stamp in ctx.state;
// during Import it only checks against them. Returns 0 or a message id
// (14219 unreadable, 14224 corrupt, 14330 incompatible); rows decoded
// before an error have been handed to the sink.
Status read_ov2(std::string_view image, ReadContext& ctx, RowSink& sink);

// Writes the rows as OV2: speed-camera records for a speed-camera table,
// coded records when the opened file held them, simple POI records
// otherwise; grouped under skipper records when ctx.options.optimise is on
// and every row has both coordinates. Returns 0 or 14221 (failed write).
Status write_ov2(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

// The OV2 records of rows, made as a reader hands the rows over, for writing
// an OV2 file from rows that are kept nowhere else (orvane-cli): the records
// are then the only copy of the texts, and a reader on two threads makes
// them on both. The records are those write_ov2() makes for the table kind
// and coded-record flag that `state` has when the sink is made; write them
// with write_ov2_records() and the same state. No duplicate check.
class Ov2RecordSink : public RowSink {
  public:
    explicit Ov2RecordSink(const DocumentFormatState& state);
    ~Ov2RecordSink() override;
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override;
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override;
    void expect_rows(std::size_t n) override;
    // A helper that makes records of the same kind; passed on, they and the
    // area they cover are merged into this sink's.
    std::unique_ptr<HelperSink> helper_sink() override;
    std::size_t size() const;  // rows added

    struct Impl;

  private:
    class Helper;
    friend Status write_ov2_records(const Ov2RecordSink& records, WriteContext& ctx,
                                    base::ByteSink& out);
    std::unique_ptr<Impl> impl_;
};

// Writes the records as write_ov2() writes rows (skippers, stamp, progress,
// result); the rows are in the order they were added.
Status write_ov2_records(const Ov2RecordSink& records, WriteContext& ctx, base::ByteSink& out);

// ---- pieces of the format, exposed for tests and other device code ----

// The packed text code of coded records: a fixed prefix code over Latin-1
// characters, read least significant bit first. Decoding stops at the end
// mark, at bits that match no code, at the end of the bytes, or after
// max_chars characters.
std::u16string decode_packed_text(std::string_view bytes, std::size_t max_chars = 275);
// The packed bytes of the text followed by the end mark (the last byte is
// padded with zero bits); nullopt when a character has no code.
std::optional<std::string> encode_packed_text(std::u16string_view text);

// Stamp check values: ordinary POI files and speed-camera files.
constexpr int kStampCheckOrdinary = 391;
constexpr int kStampCheckCamera = 135;
// The check value of a stamp (bytes 5..14 summed, minus byte 16).
int stamp_check_value(const FileStamp& stamp);
// Whether the stamp has type 100, length 21 and the given check value.
bool stamp_valid(const FileStamp& stamp, int check);
// The fixed stamp written into speed-camera files without a valid one.
extern const FileStamp kDefaultCameraStamp;
// A fresh stamp for an ordinary file from random bytes 1..255 (the default
// random source is used when none is given).
FileStamp make_fresh_stamp(const std::function<std::uint8_t()>& random_byte);

}  // namespace orv::formats

// The OV2 reader: walks the records of an image in order and hands their
// rows to the sink.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_scan.h"
#include "formats/ov2.h"
#include "formats/ov2_packed_text.h"
#include "formats/ov2_records.h"
#include "table/field_cleaner.h"
#include "table/field_setters.h"

namespace orv::formats {

namespace {

using namespace ov2;
namespace scan = base::scan;
using table::kNoCoord;
using table::TableKind;

void append_decimal(std::u16string& out, std::uint32_t v) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out += static_cast<char16_t>(buf[--n]);
}

inline bool in_range(std::int64_t v, std::int64_t limit) {
    return v >= -limit && v <= limit;
}

class Ov2Reader {
  public:
    Ov2Reader(std::string_view image, ReadContext& ctx, RowSink& sink)
        : image_(reinterpret_cast<const unsigned char*>(image.data())),
          size_(image.size()),
          ctx_(ctx),
          sink_(sink),
          state_(ctx.state != nullptr ? *ctx.state : local_state_) {
        text_.reserve(kMaxNameFieldChars + 2);
        memo_.reserve(kMaxMemoUnits + 1);
    }

    int run() {
        constexpr std::size_t kProgressStep = 64 * 1024;
        std::size_t p = 0;
        std::size_t next_report = kProgressStep;
        while (p < size_) {
            const unsigned char* rec = image_ + p;
            const std::size_t left = size_ - p;
            const std::uint8_t type = rec[0];
            const bool poi = type == kSimple || type == kExtended || type == kMasked ||
                             type == kCompact || type == kCoded;
            if (poi && state_.kind == TableKind::SpeedCamera) return str::kMsgFileIncompatible;
            if (left < 5) return str::kMsgFileCorrupt;
            std::size_t e = stored_length(rec);
            if (left < e) {
                // A skipper's length only bounds the area its block covers:
                // one that runs past the end (as some converters write them)
                // holds the rest of the file, whose records are read as
                // usual. Any other record cut off by the end is damage.
                if (type != kSkipper) return str::kMsgFileCorrupt;
                e = left;
            }
            const int rc = take(rec, e);
            if (rc != kOk) return rc;
            p += e;
            if (p >= next_report) {
                sink_.progress(p, size_);
                next_report = p + kProgressStep;
                if (sink_.stop_requested()) return kOk;
            }
        }
        if (size_ > 0) sink_.progress(size_, size_);
        return kOk;
    }

  private:
    // The length a record gives for itself (at least 5 bytes are there).
    static std::size_t stored_length(const unsigned char* rec) {
        switch (rec[0]) {
            case kCompact:
                return 8 + std::size_t{rec[1]};
            case kCoded:
                return 11 + std::size_t{rec[1]};
            case kCamera:
                return kCameraSize;
            default:
                return rd32u(rec + 1);
        }
    }

    // Takes the record of e bytes at rec (all in the image); returns 0 or
    // the message of the fault. A skipper sets e to its own size, as the
    // records of its block follow it.
    int take(const unsigned char* rec, std::size_t& e) {
        switch (rec[0]) {
            case kDeleted:
                // A length below the 5-byte header would not move the
                // reader on (or would land inside this header).
                if (e < 5) return str::kMsgFileCorrupt;
                break;
            case kSkipper:
                if (e < kSkipperSize) return str::kMsgFileCorrupt;
                east_ = std::max<std::int64_t>(east_, rd32(rec + 5));
                west_ = std::min<std::int64_t>(west_, rd32(rec + 13));
                skipper_seen_ = true;
                e = kSkipperSize;  // go on with the records inside the block
                break;
            case kSimple:
                if (e < kMinSimple) return str::kMsgFileCorrupt;
                simple(rec, e, true);
                break;
            case kMasked:
                if (e < kMinSimple) return str::kMsgFileCorrupt;
                masked(rec, e);
                break;
            case kExtended:
                // The strings after the name are not taken, and no memo.
                if (e < kMinSimple) return str::kMsgFileCorrupt;
                simple(rec, e, false);
                break;
            case kCompact:
                compact(rec, e);
                break;
            case kCoded:
                if (e < kMinCoded) return str::kMsgFileCorrupt;
                if (ctx_.mode == Mode::Open) state_.coded_records = true;
                coded(rec, e);
                break;
            case kCamera:
                if (ctx_.mode == Mode::Open) {
                    state_.kind = TableKind::SpeedCamera;
                } else if (state_.kind != TableKind::SpeedCamera) {
                    return str::kMsgFileIncompatible;
                }
                camera(rec);
                break;
            case kStamp:
                if (e != kStampSize) return str::kMsgFileCorrupt;
                if (ctx_.mode == Mode::Open) {
                    FileStamp s;
                    std::memcpy(s.data(), rec, kStampSize);
                    state_.stamp = s;
                }
                break;
            default:
                return str::kMsgFileUnreadable;
        }
        return kOk;
    }

    // The name field of a simple record (from offset 13 to the record end):
    // decodes the combined name and phone into name_units_ and returns the
    // offset just past the terminating zero byte, or npos when the field has
    // none; `units` is set to the units decoded.
    std::size_t decode_name_field(const unsigned char* f, std::size_t n, std::size_t& units) {
        char16_t* out = name_units_.get();
        if (n >= 2 && f[0] == '>' && f[1] == '>') {
            std::size_t taken = 0;
            for (std::size_t q = 2;; q += 2) {
                if (q >= n || (f[q] != 0 && q + 1 >= n)) {  // no end, or a lone byte at the end
                    units = taken;
                    return std::u16string::npos;
                }
                if (f[q] == 0) {
                    units = taken;
                    return q + 1;
                }
                if (taken < kMaxNameFieldChars) out[taken++] = chars_.decode(rd16(f + q));
            }
        }
        const void* zero = std::memchr(f, 0, n);
        const std::size_t len = zero != nullptr ? static_cast<const unsigned char*>(zero) - f : n;
        const std::size_t take = std::min(len, kMaxNameFieldChars);
        scan::widen_latin1(f, take, out);
        if (any_windows_1252_high(f, take)) {
            for (std::size_t i = 0; i < take; ++i) {
                if (f[i] >= 0x80 && f[i] < 0xA0) out[i] = kWindows1252High[f[i] - 0x80];
            }
        }
        units = take;
        return zero != nullptr ? len + 1 : std::u16string::npos;
    }
    // The name field into text_, for the records that build on it.
    void name_field_to_text(const unsigned char* f, std::size_t n) {
        std::size_t units = 0;
        decode_name_field(f, n, units);
        text_.assign(name_units_.get(), units);
    }

    // A simple record image (type 2 layout) of length e. Memos are taken
    // only when allowed for the record type and no coded records were met.
    void simple(const unsigned char* rec, std::size_t e, bool memo_allowed) {
        const unsigned char* field = rec + kSimpleHeader;
        const std::size_t n = e - kSimpleHeader;
        std::size_t name_units = 0;
        const std::size_t end = decode_name_field(field, n, name_units);
        std::size_t memo_units = 0;
        if (memo_allowed && !state_.coded_records && end != std::u16string::npos) {
            // Up to the first zero unit, at most kMaxMemoUnits.
            const unsigned char* m = field + end;
            const std::size_t units = std::min((n - end) / 2, kMaxMemoUnits);
            memo_units = scan::units_before_zero(m, units);
            scan::load_utf16le(m, memo_units, memo_units_.get());
        }
        add_poi(std::u16string_view(name_units_.get(), name_units), rd32(rec + 5), rd32(rec + 9),
                std::u16string_view(memo_units_.get(), memo_units));
    }

    void masked(const unsigned char* rec, std::size_t e) {
        scratch_.assign(reinterpret_cast<const char*>(rec), e);
        // Everything from the name on is masked except the record's last byte.
        for (std::size_t i = kSimpleHeader; i + 1 < e; ++i) scratch_[i] ^= kMaskByte;
        simple(reinterpret_cast<const unsigned char*>(scratch_.data()), e, true);
    }

    void compact(const unsigned char* rec, std::size_t e) {
        const std::size_t k = rec[1];
        std::int64_t lon = rd24(rec + 2);
        // The 24-bit field cannot hold every longitude: the value is one of
        // nine candidates 8000000 units apart (wrapping around the globe),
        // and the first that lies within the skipper boxes read so far is
        // taken. None fitting leaves the cell empty.
        if (skipper_seen_) {
            bool found = false;
            for (int i = 0; i < 9; ++i) {
                if (lon >= west_ && lon <= east_) {
                    found = true;
                    break;
                }
                lon -= 8000000;
                if (lon < -18000000) lon += 36000000;
            }
            if (!found) lon = kAbsentCoord;
        }
        const std::int64_t lat = static_cast<std::int64_t>(rd24(rec + 5)) - 8000000;
        // The name is read as the name field of a simple record: k bytes
        // and a terminator.
        scratch_.assign(reinterpret_cast<const char*>(rec + 8), std::min(k, e - 8));
        scratch_ += '\0';
        name_field_to_text(reinterpret_cast<const unsigned char*>(scratch_.data()),
                           scratch_.size());
        memo_.clear();
        add_poi(text_, lon, lat, memo_);
    }

    void coded(const unsigned char* rec, std::size_t e) {
        const std::size_t c = std::size_t{rec[1]} - 3;  // e >= 16, so rec[1] >= 5
        const int coding = rec[10];
        std::uint32_t number = 0;
        text_.clear();
        // 16-bit device codes from offset `from`, never past the record end.
        auto units = [&](std::size_t from, std::size_t count) {
            for (std::size_t i = 0; i < count && from + 2 * i + 1 < e; ++i) {
                text_ += chars_.decode(rd16(rec + from + 2 * i));
            }
        };
        switch (coding) {
            case 5:
                units(12, c / 2 + 1);
                break;
            case 6:
                number = rd24(rec + 11);
                units(14, c / 2);
                break;
            case 7:
                number = rd24(rec + 12);
                units(15, c / 2);
                break;
            case 2:
                number = rd24(rec + 11);
                decode_packed_into(rec + 14, c, kMaxNameFieldChars + 1, text_);
                break;
            case 3:
                number = rd24(rec + 12);
                decode_packed_into(rec + 14, c, kMaxNameFieldChars + 1, text_);
                break;
            case 10: {
                number = rd24(rec + 11);
                const std::uint32_t base = rd16(rec + 14);
                for (std::size_t q = 16; q < e && text_.size() <= kMaxNameFieldChars;) {
                    const std::uint32_t b = rec[q++];
                    std::uint32_t ch;
                    if (b < 91) {
                        ch = b + 32;
                    } else if (b < 255) {
                        ch = base + (b - 91);
                    } else {
                        if (e - q < 2) break;  // an escape without its character
                        ch = rd16(rec + q);
                        q += 2;
                    }
                    text_ += static_cast<char16_t>(ch);
                }
                break;
            }
            default:
                return;  // a coding we do not know: the record is skipped
        }
        memo_.clear();
        if (coding != 5 && ctx_.mode != Mode::Import) append_decimal(memo_, number);
        add_poi(text_, rd32(rec + 2), rd32(rec + 6), memo_);
    }

    void camera(const unsigned char* rec) {
        if (camera_name_.empty()) {
            camera_name_ = strings::text16(str::kSpeedCameraName);
            for (int i = 0; i < table::kCameraKinds; ++i)
                camera_texts_[i] = table::camera_kind_text(i);
        }
        int kind = rec[1];
        if (kind < kFirstCameraKind || kind > kLastCameraKind) kind = kOtherCameraKind;
        // The speed limit is stored in units of 5 km/h; 0 means none.
        const int s = rec[10];
        int speed = 0;
        if (s != 0) speed = std::clamp(s * 5 / 10 * 10, 20, 140);
        std::u16string speed_text;
        append_decimal(speed_text, static_cast<std::uint32_t>(speed));
        table::PoiFields f;
        f.text = table::RowText(camera_name_, speed_text, camera_texts_[kind - kFirstCameraKind]);
        f.lon = coord(rd32(rec + 2), table::kMaxLongitudeUnits);
        f.lat = coord(rd32(rec + 6), table::kMaxLatitudeUnits);
        sink_.add(std::move(f));
    }

    static std::int32_t coord(std::int64_t v, std::int64_t limit) {
        return in_range(v, limit) ? static_cast<std::int32_t>(v) : kNoCoord;
    }

    // One POI row from the combined text ("name>phone") and the
    // raw memo text. Values the field setters would return unchanged (the
    // usual case) are taken as they are, so a clean record costs no
    // allocation beyond its row; everything else goes through the setters.
    void add_poi(std::u16string_view combined, std::int64_t lon, std::int64_t lat,
                 std::u16string_view memo) {
        const std::size_t gt = combined.find(u'>');
        const table::FieldCleaner clean(state_.kind, true);
        std::u16string name_buf, phone_buf, memo_buf;
        const std::u16string_view name = clean.name(combined.substr(0, gt), name_buf);
        if (name.empty()) return;
        if (sink_.drop_duplicate(name)) return;
        const std::u16string_view phone = gt == std::u16string_view::npos
                                              ? std::u16string_view()
                                              : clean.phone(combined.substr(gt + 1), phone_buf);
        memo = clean.memo(memo, memo_buf);
        sink_.add(name, phone, memo, coord(lon, table::kMaxLongitudeUnits),
                  coord(lat, table::kMaxLatitudeUnits));
    }

    const unsigned char* image_;
    std::size_t size_;
    ReadContext& ctx_;
    RowSink& sink_;
    DocumentFormatState local_state_;
    DocumentFormatState& state_;
    // Running edges of the skipper boxes met so far.
    std::int64_t east_ = std::numeric_limits<std::int32_t>::min();
    std::int64_t west_ = std::numeric_limits<std::int32_t>::max();
    bool skipper_seen_ = false;
    // Buffers reused from record to record: the combined name and the memo
    // of simple records (written in place, never cleared first), and texts
    // the other records build up.
    std::unique_ptr<char16_t[]> name_units_ =
        std::make_unique_for_overwrite<char16_t[]>(kMaxNameFieldChars + 2);
    std::unique_ptr<char16_t[]> memo_units_ =
        std::make_unique_for_overwrite<char16_t[]>(kMaxMemoUnits + 1);
    std::u16string text_;
    std::u16string memo_;
    std::string scratch_;
    std::u16string camera_name_;
    std::array<std::u16string, table::kCameraKinds> camera_texts_;
    const DeviceCharTables& chars_ = device_chars();
};

}  // namespace

Status read_ov2(std::string_view image, ReadContext& ctx, RowSink& sink) {
    return Status::message(Ov2Reader(image, ctx, sink).run());
}

}  // namespace orv::formats

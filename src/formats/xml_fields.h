// What the KML and GPX readers and writers share about fields: the cleaning
// rules and coordinates of rows read, and the buffer, row templates and
// coordinate text of rows written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_sink.h"
#include "formats/codec.h"
#include "formats/xml_elements.h"
#include "table/field_cleaner.h"

namespace orv::formats::xml {

// ---------------------------------------------------------------------------
// Reading

constexpr std::size_t kMaxDescriptionChars = 274;
// Enough for every field, so that huge texts are not copied whole.
constexpr std::size_t kTextCap = 3 * kMaxDescriptionChars + 16;

// The cleaning rules of the list being read into.
table::FieldCleaner field_cleaner(const ReadContext& ctx);

// Reads every element named `want` with a Reader (an ElementReader built
// from a sink and the list's cleaning rules) for each sink the engine reads
// into: the main one and its helpers'.
template <class Reader>
Status read_elements_with(std::string_view image, std::string_view want, const ReadContext& ctx,
                          RowSink& sink) {
    const table::FieldCleaner rules = field_cleaner(ctx);
    return for_each_element(image, want, ctx, sink, [&rules](RowSink& to) {
        return std::unique_ptr<ElementReader>(std::make_unique<Reader>(to, rules));
    });
}

// The coordinate setter's value of ASCII text on one axis.
std::int32_t coord_from(std::string_view text, int axis);

// ---------------------------------------------------------------------------
// Writing

// Output gathered in one buffer and handed to the sink in large pieces.
class Output {
  public:
    explicit Output(base::ByteSink& sink) : sink_(sink) { buf_.reserve(kChunk + 4096); }
    std::string& buf() { return buf_; }
    // Hands the buffer over once it is large; false after a failed write.
    bool maybe_flush() { return buf_.size() < kChunk || flush(); }
    bool flush() {
        if (!buf_.empty()) {
            ok_ = ok_ && sink_.write(buf_.data(), buf_.size());
            buf_.clear();
        }
        return ok_;
    }

  private:
    static constexpr std::size_t kChunk = 1 << 20;
    base::ByteSink& sink_;
    std::string buf_;
    bool ok_ = true;
};

// A row template (a string of the string table) split at its "%s" slots:
// one literal piece more than it has slots.
class Template {
  public:
    explicit Template(int id);
    // The literal before slot i (i == the slot count: after the last slot).
    // A template with fewer slots than expected gives empty pieces.
    std::string_view piece(std::size_t i) const {
        return i < pieces_.size() ? pieces_[i] : std::string_view();
    }

  private:
    std::vector<std::string_view> pieces_;
};

// "%.5f" of a grid value in degrees, written straight into the buffer.
void append_degrees(std::string& out, std::int32_t units);

// Whether a row can be written: KML and GPX need both coordinates.
inline bool writable(const table::PoiFields& f) {
    return f.lon != table::kNoCoord && f.lat != table::kNoCoord;
}

inline void report(WriteContext& ctx, std::uint64_t done, std::uint64_t total) {
    if (ctx.progress) ctx.progress(done, total);
}

}  // namespace orv::formats::xml

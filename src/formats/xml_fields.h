// What the KML and GPX readers and writers share about fields: the cleaning
// rules and coordinates of rows read, and the buffer, row templates and
// coordinate text of rows written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// Counts the elements a reader left out for want of a name. A reader on the
// helper thread counts into the count of the part it reads, which joins the
// total only when that part's rows are passed on (a part read again by the
// part before it is not counted twice).
class NamelessCount {
  public:
    explicit NamelessCount(std::uint64_t& total) : total_(total) {}
    void add() { ++own_; }
    // Adds what was counted since the last call to the total.
    void pass_on() { total_ += std::exchange(own_, 0); }

  private:
    std::uint64_t& total_;
    std::uint64_t own_ = 0;
};

// The sink the element engine reads into: the reader's sink itself for the
// main thread, and for each part on the helper thread a helper of the
// reader's sink with a count of its own. Readers write to those sinks
// directly; only the hand-over goes through here.
class CountingSink final : public RowSink {
  public:
    explicit CountingSink(RowSink& to) : to_(to) {}
    bool drop_duplicate(std::u16string_view name) override { return to_.drop_duplicate(name); }
    void add(table::PoiFields f) override { to_.add(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        to_.add(name, phone, memo, lon, lat);
    }
    void progress(std::uint64_t done, std::uint64_t total) override { to_.progress(done, total); }
    bool stop_requested() override { return to_.stop_requested(); }
    void expect_rows(std::size_t n) override { to_.expect_rows(n); }
    std::unique_ptr<HelperSink> helper_sink() override;

    class Helper;
    RowSink& target() { return to_; }
    std::uint64_t nameless = 0;

  private:
    RowSink& to_;
};

class CountingSink::Helper final : public HelperSink {
  public:
    Helper(std::unique_ptr<HelperSink> inner, std::uint64_t& total)
        : inner_(std::move(inner)), count_(total) {}
    bool drop_duplicate(std::u16string_view name) override { return inner_->drop_duplicate(name); }
    void add(table::PoiFields f) override { inner_->add(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        inner_->add(name, phone, memo, lon, lat);
    }
    void expect_rows(std::size_t n) override { inner_->expect_rows(n); }
    void pass_on() override {
        inner_->pass_on();
        count_.pass_on();
    }
    RowSink& target() { return *inner_; }
    NamelessCount& count() { return count_; }

  private:
    std::unique_ptr<HelperSink> inner_;
    NamelessCount count_;
};

inline std::unique_ptr<HelperSink> CountingSink::helper_sink() {
    return std::make_unique<Helper>(to_.helper_sink(), nameless);
}

// Reads every element named `want` with a Reader (an ElementReader built
// from a sink, the list's cleaning rules and a count of elements left out
// for want of a name) for each sink the engine reads into: the main one and
// its helpers'. The count is added to ctx.nameless.
template <class Reader>
Status read_elements_with(std::string_view image, std::string_view want, ReadContext& ctx,
                          RowSink& sink) {
    const table::FieldCleaner rules = field_cleaner(ctx);
    CountingSink counting(sink);
    NamelessCount main_count(counting.nameless);
    const Status status =
        for_each_element(image, want, ctx, counting, [&](RowSink& to) {
            if (&to == &counting) {
                return std::unique_ptr<ElementReader>(
                    std::make_unique<Reader>(sink, rules, main_count));
            }
            auto& helper = static_cast<CountingSink::Helper&>(to);
            return std::unique_ptr<ElementReader>(
                std::make_unique<Reader>(helper.target(), rules, helper.count()));
        });
    main_count.pass_on();
    ctx.nameless += counting.nameless;
    return status;
}

// Whether a KML or GPX phone text (a GPX comment, the first line of a KML
// description) is a phone number: at least three digits (or nothing but
// digits, "85"); between the first
// and the last digit nothing but blanks and + - * # ( ) . /; no letter right
// before or after the digits; and with any letter elsewhere (a label such as
// "Tel.") at least five digits. So "+49 30 1234-567", "(02) 1234 5678" and
// "Tel. 030 1234" are numbers, and "-", "12 -", "Main St 12", "Room 101",
// "12a", "08:00-18:00" and "Street 5, 10115 Berlin" are not.
bool is_phone_number(std::u16string_view text);

// A phone text that is no phone number is not a phone (the phone rules would
// keep its stray digits and signs): the phone is emptied and the text goes
// to the memo, before the memo's own text when `join` (the two lines of one
// KML description), else only when the memo is empty. Speed camera lists
// keep their rules: their phone is the speed limit.
void settle_phone(std::u16string& phone, std::u16string& memo, bool join,
                  const table::FieldCleaner& rules);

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

// Ov2RecordSink: the OV2 records of rows made as a reader hands them over.
#include <utility>

#include "formats/ov2.h"
#include "formats/ov2_build.h"

namespace orv::formats {

void Ov2RecordSink::Impl::take(Impl& other) {
    for (auto& b : other.blocks) blocks.push_back(std::move(b));
    records.insert(records.end(), other.records.begin(), other.records.end());
    points.insert(points.end(), other.points.begin(), other.points.end());
    sizes.insert(sizes.end(), other.sizes.begin(), other.sizes.end());
    extent.widen(other.extent);
    replaced_taken += other.replaced();
    other.replaced_taken = 0;
    other.builder.clear_replaced();
    other.blocks.clear();
    std::vector<const char*>().swap(other.records);
    std::vector<ov2::Point>().swap(other.points);
    std::vector<std::uint16_t>().swap(other.sizes);
    other.at = other.end = nullptr;
    // This one's own block may still have room; records go on there.
}

Ov2RecordSink::Ov2RecordSink(const DocumentFormatState& state)
    : impl_(std::make_unique<Impl>(ov2::record_kind(state))) {}
Ov2RecordSink::~Ov2RecordSink() = default;

void Ov2RecordSink::add(table::PoiFields f) {
    impl_->add(ov2::fields_of(f));
}

void Ov2RecordSink::add(std::u16string_view name, std::u16string_view phone,
                        std::u16string_view memo, std::int32_t lon, std::int32_t lat) {
    impl_->add(ov2::RecordFields{name, phone, memo, lon, lat});
}

void Ov2RecordSink::expect_rows(std::size_t n) {
    impl_->reserve(n);
}

std::size_t Ov2RecordSink::size() const {
    return impl_->records.size();
}

// Records made on a reader's helper thread, kept until they are passed on
// to the parent. (Aligned apart from the parent's: the two are used on two
// threads.)
class Ov2RecordSink::Helper final : public HelperSink {
  public:
    explicit Helper(Ov2RecordSink& parent)
        : parent_(parent), records_(parent.impl_->builder.kind()) {}
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { records_.add(ov2::fields_of(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        records_.add(ov2::RecordFields{name, phone, memo, lon, lat});
    }
    void expect_rows(std::size_t n) override { records_.reserve(n); }
    void pass_on() override { parent_.impl_->take(records_); }

  private:
    Ov2RecordSink& parent_;
    Impl records_;
};

std::unique_ptr<HelperSink> Ov2RecordSink::helper_sink() {
    return std::make_unique<Helper>(*this);
}

}  // namespace orv::formats

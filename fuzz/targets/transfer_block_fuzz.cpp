// Blocks received from the route editor or another window. The first byte
// picks the block kind (low two bits), whether Check Name is on and whether
// the document holds coded records; the rest is the shared memory as it was
// found. Whatever it holds, reading stays inside it, every record read is
// whole and written back the same, and the rows it adds are clean and go
// away with one undo.
#include "app/commands.h"
#include "app/exchange.h"
#include "device/transfer_block.h"
#include "fuzz_support.h"

using namespace orv;
using device::BlockKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const BlockKind kind = static_cast<BlockKind>((data[0] & 3) % 3);
    // An exact copy, so that AddressSanitizer sees any read past its end.
    const std::string memory(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<device::TransferRecord> records = device::decode_block(kind, memory);

    std::size_t units = 0;
    for (const device::TransferRecord& r : records) {
        FUZZ_CHECK(!r.name.empty());
        for (const std::u16string* s : {&r.name, &r.lon, &r.lat, &r.phone, &r.memo}) {
            FUZZ_CHECK(s->find(u'\0') == std::u16string::npos, *s);
            units += s->size() + 1;
        }
        if (kind != BlockKind::Drag) FUZZ_CHECK(r.phone.empty() && r.memo.empty(), r.name);
    }
    FUZZ_CHECK(units <= memory.size() / 2 + 3 * records.size());
    FUZZ_CHECK(device::decode_block(kind, device::encode_block(kind, records)) == records);

    app::AppState app;
    app.execute(app::cmd::kNew);
    for (const char16_t* n : {u"one", u"two", u"three"})
        app.table().append_bulk(table::PoiFields{table::RowText(n, u"", u"memo"), 100, 200});
    app.table().finish_bulk();
    app.settings().set_flag(app::Flag::CheckName, data[0] & 4);
    app.file().coded_records = data[0] & 8;
    const app::ReceiveResult r = app::receive_records(app, kind, records, (data[0] >> 4) - 1);
    FUZZ_CHECK(r.inserted >= 0 && r.dropped >= 0 &&
               static_cast<std::size_t>(r.inserted + r.dropped) <= records.size());
    FUZZ_CHECK(app.table().size() == 3 + r.inserted);
    for (const table::PoiRow& row : app.table().rows()) {
        fuzz::check_fields(row.fields);
        if (app.file().coded_records && row.name() != u"one" && row.name() != u"two" &&
            row.name() != u"three")
            FUZZ_CHECK(row.memo().empty(), row.name());
    }
    if (r.inserted > 0) {
        app.execute(app::cmd::kUndo);
        FUZZ_CHECK(app.table().size() == 3);
        FUZZ_CHECK(!app.dirty());
    }
    return 0;
}

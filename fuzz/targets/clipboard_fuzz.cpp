// Clipboard payloads: the private record format, the sibling program's
// format and plain text. The first byte picks the list kind and the format
// the rest is offered as; what decodes is pasted into a document, which must
// then hold only clean rows, and undo must empty it again.
#include "fuzz_support.h"
#include "table/clipboard.h"
#include "table/document.h"
#include "table/edit_commands.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto own = table::decode_records(bytes);
    if (own) FUZZ_CHECK(table::decode_records(table::encode_records(*own)) == own);
    const auto sibling = table::decode_sibling_records(bytes);
    if (sibling) {
        for (const table::ClipRecord& r : *sibling) {
            FUZZ_CHECK(r.phone.empty() && r.memo.empty());
        }
    }
    const std::u16string text = table::text_from_clipboard(bytes);
    FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);

    const table::TableKind kinds[] = {table::TableKind::Ordinary, table::TableKind::SpeedCamera,
                                      table::TableKind::Phonebook};
    const table::TableKind kind = kinds[data[0] % 3];
    const std::string_view mimes[] = {table::kMimePoi, table::kMimeSpeedCamera,
                                      table::kMimeSibling};
    table::MemoryClipboard clipboard;
    clipboard.data[std::string(mimes[(data[0] / 3) % 3])] = bytes;

    table::Document doc;
    doc.table().set_kind(kind);
    const bool check = (data[0] & 0x80) != 0;
    const table::PasteResult pasted = table::paste_rows(
        doc, clipboard, check, [](std::u16string_view) { return base::DuplicateChoice::Drop; });
    FUZZ_CHECK(pasted.pasted == doc.table().size());
    for (const table::PoiRow& r : doc.table().rows()) fuzz::check_new_row(r.fields, kind);
    if (pasted.pasted > 0) {
        FUZZ_CHECK(doc.undo());
        FUZZ_CHECK(doc.table().empty());
        FUZZ_CHECK(doc.redo());
        FUZZ_CHECK(doc.table().size() == pasted.pasted);
    }
    (void)table::paste_coordinates(doc, text, (data[0] & 0x40) != 0);
    return 0;
}

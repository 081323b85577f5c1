/*
 * Converts between table rows and the records exchanged with other programs. selected_records
 * copies each selected row through the clipboard's record form. receive_answer says whether
 * records may come in now. receive_records turns incoming records back into clipboard records and
 * inserts them through the table's insert routine. Memos are left out in both directions while the
 * document holds coded records.
 */
#include "app/exchange.h"

#include "table/clipboard.h"
#include "table/edit_commands.h"

namespace orv::app {

std::vector<device::TransferRecord> selected_records(const AppState& app) {
    const table::PoiTable& t = app.table();
    // Coded records carry no memo, so the memo field is sent empty instead.
    const bool memos = !app.file().coded_records;
    std::vector<device::TransferRecord> out;
    out.reserve(static_cast<std::size_t>(t.selected_count()));
    for (int row : t.selected_rows()) {
        table::ClipRecord c = table::clip_record(t, row);
        out.push_back(device::TransferRecord{std::move(c.name), std::move(c.lon),
                                             std::move(c.lat), std::move(c.phone),
                                             memos ? std::move(c.memo) : std::u16string()});
    }
    return out;
}

int receive_answer(const AppState& app, bool command_running) {
    // Busy is checked first, so a running command answers busy even when the table is not
    // ordinary.
    if (command_running) return device::kAnswerBusy;
    if (app.table().kind() != table::TableKind::Ordinary) return device::kAnswerNotOrdinary;
    return device::kAnswerReady;
}

ReceiveResult receive_records(AppState& app, device::BlockKind kind,
                              const std::vector<device::TransferRecord>& records, int at) {
    std::vector<table::ClipRecord> clips;
    clips.reserve(records.size());
    for (const device::TransferRecord& r : records)
        clips.push_back(table::ClipRecord{r.name, r.lon, r.lat, r.phone, r.memo});
    const table::PasteResult r = table::insert_records(
        app.doc(), clips,
        table::InsertPlan{.at = at,
                          .five_fields = kind == device::BlockKind::Drag,
                          .memos = !app.file().coded_records,
                          .check_name = app.settings().flag(Flag::CheckName),
                          .ask = {}});
    return ReceiveResult{r.pasted, r.skipped};
}

}  // namespace orv::app

// The document side of the file commands: the central load/save routine with
// its duplicate-name check, progress and mode tails, and New/Open/Save/
// Save As/Import/Export over it.
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "app/app_state.h"
#include "app/base_point_list.h"
#include "base/ascii.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "base/file_io.h"
#include "formats/format_registry.h"
#include "app/recent_files.h"
#include "base/text_codec.h"

namespace orv::app {

namespace fs = std::filesystem;
using base::DuplicateChoice;
using formats::Mode;
using table::TableKind;

namespace {

int progress_string(Mode mode, formats::Format format) {
    if (format == formats::kFavourites) return str::kProgressReadingFavorites;
    switch (mode) {
        case Mode::Open:
            return str::kProgressReading;
        case Mode::Save:
            return str::kProgressSaving;
        case Mode::Import:
            return str::kProgressImporting;
        case Mode::Export:
            return str::kProgressExporting;
    }
    return str::kProgressReading;
}

// Shows progress only when the percentage changes, and not at all during an
// automatic save.
class Progress {
  public:
    Progress(base::FileUi& ui, int string_id, bool quiet)
        : ui_(ui), id_(string_id), quiet_(quiet) {}
    void operator()(std::uint64_t done, std::uint64_t total) {
        if (quiet_ || total == 0) return;
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
        if (percent == last_) return;
        last_ = percent;
        ui_.progress(id_, percent);
    }

  private:
    base::FileUi& ui_;
    int id_;
    bool quiet_;
    int last_ = -1;
};

// Rows from a reader into the document: appended without undo records for
// Open, as one undo step of selected inserts for Import; names checked for
// duplicates when asked to.
class DocumentSink : public formats::RowSink {
  public:
    DocumentSink(table::Document& doc, Mode mode, bool check_name, base::FileUi& ui,
                 Progress& progress)
        : doc_(doc), mode_(mode), check_(check_name), ui_(ui), progress_(progress) {
        if (check_) {
            for (const table::PoiRow& r : doc_.table().rows()) names_.insert(r.name());
        }
    }

    bool drop_duplicate(std::u16string_view name) override {
        if (!check_ || decision_ == base::DuplicateChoice::KeepAll) return false;
        if (names_.find(name) == names_.end()) return false;
        if (decision_ != base::DuplicateChoice::DropAll) decision_ = ui_.ask_duplicate(name);
        if (decision_ == base::DuplicateChoice::Drop || decision_ == base::DuplicateChoice::DropAll) {
            ++dropped_;
            return true;
        }
        return false;
    }

    void add(table::PoiFields fields) override {
        table::PoiTable& t = doc_.table();
        if (mode_ == Mode::Open) {
            t.append_bulk(std::move(fields));
        } else {
            doc_.insert_row(t.size(), std::move(fields), true);
        }
        if (check_) names_.insert(t.row(t.size() - 1).name());
    }

    void progress(std::uint64_t done, std::uint64_t total) override { progress_(done, total); }

    // Esc, when the user interface reports it. Once asked to stop, the
    // answer stays.
    bool stop_requested() override {
        if (!stopped_) stopped_ = ui_.cancel_requested();
        return stopped_;
    }
    bool stopped() const { return stopped_; }

    int dropped() const { return dropped_; }

  private:
    table::Document& doc_;
    Mode mode_;
    bool check_;
    base::FileUi& ui_;
    Progress& progress_;
    base::DuplicateChoice decision_ = base::DuplicateChoice::Keep;
    int dropped_ = 0;
    bool stopped_ = false;
    // Views into the rows' own text blocks, which stay put while rows move.
    std::unordered_set<std::u16string_view> names_;
};

}  // namespace

std::string AppState::display_name(const std::string& path) {
    if (path.empty()) return strings::text(str::kUntitled);
    const std::string stem = fs::path(path).stem().string();
    return base::utf16_to_utf8(device::decode_device_name(base::utf8_to_utf16(stem)));
}

formats::FormatOptions AppState::format_options() const {
    formats::FormatOptions o;
    o.lng_first = settings_.flag(Flag::LngFirst);
    o.signal_mark = settings_.flag(Flag::SignalMark);
    o.optimise = settings_.flag(Flag::OptimisePoi);
    o.ansi_code_page = settings_.ansi_code_page;
    o.favourites_home_recent = favourites_home_recent_;
    return o;
}

void AppState::add_recent(const std::string& path) {
    app::add_recent(settings_, path);
}

bool AppState::ask_keep_unsaved() {
    if (!dirty()) return true;
    const bool nothing = table().empty() || (table().size() == 1 && table().pinned());
    switch (ui_->ask_unsaved(nothing, display_title())) {
        case UnsavedChoice::Cancel:
            return false;
        case UnsavedChoice::Discard:
            return true;
        case UnsavedChoice::Save: {
            ui_->busy(true);
            const SaveOutcome outcome = save();
            ui_->busy(false);
            switch (outcome) {
                case SaveOutcome::Saved:
                    break;
                case SaveOutcome::NeedsSaveAs:
                    if (!ui_->choose_path_and_save_as()) return false;
                    break;
                case SaveOutcome::Failed:
                    return false;
            }
            // Only a clean document lets the caller go on.
            return !dirty();
        }
    }
    return false;
}

bool AppState::read_document(Mode mode, const std::string& path, formats::Format format) {
    const std::string shown = display_name(path);
    std::string image;
    if (int m = base::read_whole_file(path, image); m != 0) {
        ui_->message(m, shown, true);
        return false;
    }
    auto& t = table();
    const int rows_before = t.size();
    formats::DocumentFormatState state;
    if (mode == Mode::Open) {
        doc_.clear();
        t.set_show_distance(settings_.flag(Flag::ShowDistance));
        t.set_adjacent(settings_.adjacent_distance);
        t.reserve(image.size() / 24);
        file_.coded_records = false;
        file_.stamp.reset();
        doc_.undo_log().set_mode(table::UndoLog::Mode::Off);
    } else {
        t.select_all(false);
        state.kind = t.kind();
        state.favourites = t.favourites();
        state.coded_records = file_.coded_records;
        state.stamp = file_.stamp;
        doc_.begin_command();
    }
    formats::ReadContext ctx;
    ctx.mode = mode;
    ctx.format = format;
    ctx.state = &state;
    ctx.options = format_options();
    Progress progress(*ui_, progress_string(mode, format), auto_save_running);
    DocumentSink sink(doc_, mode, settings_.flag(Flag::CheckName), *ui_, progress);
    const base::Status m = formats::read_image(format, image, ctx, sink);
    image.clear();
    image.shrink_to_fit();
    if (mode == Mode::Open) {
        t.finish_bulk();
        doc_.undo_log().set_mode(table::UndoLog::Mode::NewStep);
        t.set_kind(state.kind);
        t.set_favourites(state.favourites);
        file_.coded_records = state.coded_records;
        file_.stamp = state.stamp;
    }
    if (!m.ok() || sink.stopped()) {
        // Stopped by Esc: no message. An Open ends as if it had failed (an
        // empty untitled document, never a part of the file under its name,
        // which a save would cut short).
        if (!m.ok()) ui_->message(m.message_id(), shown, true);
        if (mode == Mode::Import) {
            // Rows read before the error or the stop stay; they form the
            // import's step.
            if (t.size() != rows_before) doc_.set_modified(true);
        }
        return false;
    }
    progress(1, 1);
    // Distances: an opened file measures from its first row, as switching
    // the column on does, or from the user's own base point inserted before
    // it ("Auto BP"); an import keeps the base point.
    if (t.show_distance() && t.kind() != TableKind::Phonebook) {
        if (mode == Mode::Open) {
            insert_personal_base_point(doc_, settings_);
        } else {
            t.set_base_point(t.base_index());
        }
    }
    if (sink.dropped() > 0)
        ui_->message(str::kMsgDuplicatesDropped, std::to_string(sink.dropped()), false);
    if (ctx.nameless > 0)
        ui_->message(str::kMsgNamelessSkipped, {std::to_string(ctx.nameless), shown}, false);

    if (mode == Mode::Open) {
        file_.format = ctx.format;  // the reader may have refined it
        if (t.kind() == TableKind::Phonebook) t.set_show_distance(false);
        if (!t.empty()) t.select_only(0);
        doc_.set_modified(sink.dropped() > 0);
    } else {
        const int first = t.first_selected();
        if (first >= 0) t.notify([&](table::DocumentListener& l) { l.make_visible(first); });
        if (t.size() != rows_before) doc_.set_modified(true);
    }
    return true;
}

bool AppState::write_document(Mode mode, const std::string& requested, formats::Format format) {
    std::string path = requested;
    std::string untranslated;
    if (format == formats::kOv2 && settings_.flag(Flag::TranslateName)) {
        const std::string encoded =
            base::utf16_to_utf8(device::encode_device_name(base::utf8_to_utf16(path)));
        if (!base::iequals(encoded, path)) {
            untranslated = path;
            path = encoded;
        }
    }
    const std::string shown = display_name(path);
    if (base::is_read_only_file(path)) {
        if (!ui_->ask_read_only_retry(shown)) return false;
        base::clear_read_only(path);
    }
    // The rows: all but the pinned base-point row for Save, the selection for Export.
    const auto& t = table();
    formats::RowList rows;
    rows.reserve(static_cast<std::size_t>(t.size()));
    for (int r = 0; r < t.size(); ++r) {
        if (mode == Mode::Export ? t.row(r).selected : !(t.pinned() && r == 0))
            rows.push_back(&t.row(r).fields);
    }
    formats::DocumentFormatState state;
    state.kind = t.kind();
    state.favourites = t.favourites();
    state.coded_records = file_.coded_records;
    state.stamp = file_.stamp;
    formats::WriteContext ctx;
    ctx.mode = mode;
    ctx.format = format;
    ctx.state = &state;
    ctx.options = format_options();
    Progress progress(*ui_, progress_string(mode, format), auto_save_running);
    ctx.progress = [&](std::uint64_t done, std::uint64_t total) { progress(done, total); };
    const base::AtomicWriteResult w = base::write_file_atomic(path, [&](base::ByteSink& out) {
        return formats::write_rows(format, rows, ctx, out).message_id();
    });
    last_left_out_ = ctx.left_out;
    if (w.message != 0) {
        ui_->message(w.message, shown, true);
        return false;
    }
    // A fresh stamp made by this save belongs to the document from now on.
    file_.stamp = state.stamp;
    if (!untranslated.empty()) {
        std::error_code ec;
        if (fs::is_regular_file(untranslated, ec)) {
            base::clear_read_only(untranslated);
            fs::remove(untranslated, ec);
        }
    }
    if (ctx.left_out > 0) {
        const int id =
            format == formats::kPhonebook ? str::kMsgLeftOutNoPhone : str::kMsgLeftOutNoCoordinates;
        ui_->message(id, {std::to_string(ctx.left_out), shown}, false);
    }
    if (ctx.replaced > 0)
        ui_->message(str::kMsgCharactersReplaced, {std::to_string(ctx.replaced), shown}, false);
    if (mode == Mode::Save) {
        doc_.set_modified(false);
        if (path != requested && file_.path == requested) file_.path = path;
    }
    written_path_ = path;
    return true;
}

bool AppState::load_save(Mode mode, const std::string& path, formats::Format format) {
    written_path_.clear();
    const bool writing = mode == Mode::Save || mode == Mode::Export;
    const bool ok =
        writing ? write_document(mode, path, format) : read_document(mode, path, format);
    if (mode == Mode::Open && !ok) {
        new_document();
    }
    if (mode != Mode::Export) title_refresh = true;
    status_reset = true;
    return ok;
}

// Every path that comes in is made absolute first (absolute_path): the
// document's path and the recent list must not depend on the current folder.
bool AppState::open_file(const std::string& requested, formats::Format format) {
    const std::string path = absolute_path(requested);
    if (!load_save(Mode::Open, path, format)) return false;
    file_.path = path;
    add_recent(path);
    return true;
}

bool AppState::open_favourites(const std::string& requested, bool include_home_recent) {
    const std::string path = absolute_path(requested);
    favourites_home_recent_ = include_home_recent;
    const bool ok = load_save(Mode::Open, path, formats::kFavourites);
    favourites_home_recent_ = false;
    if (!ok) return false;
    file_.path.clear();
    file_.format = formats::kOv2;
    file_.name = strings::text(str::kFavoritesName);
    return true;
}

bool AppState::import_file(const std::string& requested, formats::Format format) {
    const std::string path = absolute_path(requested);
    const bool ok = load_save(Mode::Import, path, format);
    if (ok) add_recent(path);
    return ok;
}

namespace {
// The format and the file a save dialog's answer writes: a gpi name becomes
// OV2 under the .ov2 extension.
std::pair<formats::Format, std::string> write_target(const std::string& requested,
                                                     formats::Format chosen) {
    const std::string path = absolute_path(requested);
    bool gpi = false;
    const formats::Format format = formats::save_format(chosen, formats::extension_of(path), &gpi);
    return {format, gpi ? fs::path(path).replace_extension(".ov2").string() : path};
}
}  // namespace

bool AppState::save_as(const std::string& path, formats::Format chosen) {
    const auto [format, target] = write_target(path, chosen);
    if (!load_save(Mode::Save, target, format)) return false;
    const std::string written = written_path_.empty() ? target : written_path_;
    add_recent(written);
    if (table().kind() != TableKind::Phonebook) {
        file_.path = written;
        file_.format = format;
    }
    return true;
}

bool AppState::export_file(const std::string& path, formats::Format chosen) {
    const auto [format, target] = write_target(path, chosen);
    const bool ok = load_save(Mode::Export, target, format);
    if (ok) add_recent(written_path_.empty() ? target : written_path_);
    return ok;
}

SaveOutcome AppState::save() {
    if (file_.path.empty() || file_.format == formats::kGpi ||
        file_.format == formats::kFavourites) {
        return SaveOutcome::NeedsSaveAs;
    }
    formats::Format format = file_.format;
    // A delimited file read in any encoding is written in its ANSI variant.
    if (format.delimited() && !format.delimited_output())
        format = formats::save_format(format, formats::extension_of(file_.path));
    return load_save(Mode::Save, file_.path, format) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

bool AppState::open_by_name(const std::string& path) {
    if (!ask_keep_unsaved()) return false;
    return open_file(path, formats::format_for_extension(formats::extension_of(path)));
}

}  // namespace orv::app

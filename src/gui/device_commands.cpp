// The device commands in the window: open a POI set from the device (1003),
// save the document to it (1007), fetch its screenshots (1004), and look up
// and convert device file names (1010, 1011). Requests run on worker
// threads (device_work.h); the commands only ask and report.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

#include "app/commands.h"
#include "base/file_io.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "base/text_codec.h"
#include "formats/format_registry.h"
#include "gui/device_dump_dialog.h"
#include "gui/device_list_dialog.h"
#include "gui/device_names_dialog.h"
#include "gui/device_state.h"
#include "gui/device_work.h"
#include "gui/gui_ui.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"

namespace orv::gui {

namespace {

using device::Nav3Progress;
using device::Nav3Result;
using device::RelatedFile;

// The device holds at most this many favourites.
constexpr int kMaxFavourites = 96;

// Builds the path from the u8() form of the string, which std::filesystem receives as narrow
// bytes.
std::filesystem::path to_path(const QString& s) {
    return std::filesystem::path(u8(s));
}

// With no settings file, the store is returned empty instead of failing, and save_store skips the
// same case, so the read-modify-write pairs below stay harmless.
base::IniStore settings_store(const ToolContext& context) {
    base::IniStore store;
    if (!context.window->settings_file().empty()) store.load_file(context.window->settings_file());
    return store;
}

void save_store(const ToolContext& context, const base::IniStore& store) {
    if (!context.window->settings_file().empty()) store.save_file(context.window->settings_file());
}

// A message of 0 means nothing to say, so callers can pass a request's result code straight
// through whether it succeeded or not.
void report(ToolContext& context, int message) {
    if (message != 0) show_message(context.window, message, QString(), PromptIcon::Information);
}

// Tells the program's other copies that the device is in use while it lives.
class WorkingOnDevice {
  public:
    // A null monitor (no device) makes the guard do nothing; otherwise the device is marked as in
    // use for the guard's whole scope.
    explicit WorkingOnDevice(DeviceMonitor* monitor) : monitor_(monitor) {
        if (monitor_) monitor_->set_working(true);
    }
    // Runs on every way out of the scope, including early returns, break and continue, so the
    // in-use mark is always taken back.
    ~WorkingOnDevice() {
        if (monitor_) monitor_->set_working(false);
    }
    // Copying is barred because each copy's destructor would clear the in-use mark again.
    WorkingOnDevice(const WorkingOnDevice&) = delete;
    WorkingOnDevice& operator=(const WorkingOnDevice&) = delete;

  private:
    DeviceMonitor* monitor_;
};

// ---- open from the device (1003) ----

// The icons of the listed sets that have one (not the Favorites set's).
std::map<int, QImage> fetch_icons(ToolContext& context, const device::PoiListing& listing) {
    // Icons are keyed by the set's position in listing.sets, so the dialog pairs each icon with
    // its set by index.
    std::map<int, QImage> icons;
    const device::Nav3Connection c = context.device->connection();
    for (std::size_t i = 0; i < listing.sets.size(); ++i) {
        const device::PoiSet& set = listing.sets[i];
        // Only sets that have both an OV2 and a BMP file get an icon.
        if (!set.has(RelatedFile::Ov2) || !set.has(RelatedFile::Bmp)) continue;
        std::string bytes;
        const std::u16string name = set.name;
        const Nav3Result r = run_device_work(
            context.device, context.status, str::kProgressReadingDeviceList, false,
            [&](const Nav3Progress& p) {
                return device::download_poi_file(c, name, RelatedFile::Bmp, bytes, p);
            });
        // A failed icon download just leaves that set without an icon; no message is raised.
        if (!r.ok()) continue;
        const QImage image =
            load_device_bitmap(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!image.isNull()) icons[static_cast<int>(i)] = image;
    }
    return icons;
}

// Downloads the set's OV2 file and opens it as a document that has the
// set's name and no file of its own. Returns 0 or the message.
int open_device_set(ToolContext& context, const std::u16string& name) {
    // The temporary folder and the downloaded file are removed when `temp` goes out of scope,
    // which is after the document has been loaded from it.
    QTemporaryDir temp;
    if (!temp.isValid()) return str::kMsgFileSystemError;
    const QString file = temp.filePath(QStringLiteral("device.ov2"));
    const device::Nav3Connection c = context.device->connection();
    const Nav3Result r = run_device_work(
        context.device, context.status, str::kProgressReadingDeviceFile, true,
        [&](const Nav3Progress& p) {
            return device::download_poi_file(c, name, RelatedFile::Ov2, to_path(file), p);
        });
    if (!r.ok()) return r.message;
    app::AppState& app = *context.app;
    // After a successful load the path is cleared so the document has no file of its own. Its name
    // is the set's name plus ".ov2", and the title is refreshed.
    if (app.load_save(formats::Mode::Open, u8(file), formats::kOv2)) {
        app.file().path.clear();
        app.file().format = formats::kOv2;
        app.file().name = app::AppState::display_name(base::utf16_to_utf8(name) + ".ov2");
        app.title_refresh = true;
    }
    return 0;
}

void run_open_from_device(ToolContext& context) {
    // Unsaved changes are settled before anything touches the device.
    if (!context.app->ask_keep_unsaved()) return;
    if (!context.device) return report(context, str::kMsgDeviceCannotConnect);
    // The scope's lost() flag is checked after each dialog to learn whether the device went away
    // meanwhile.
    DeviceCommandScope scope(context.device);
    const device::Nav3Connection c = context.device->connection();
    int message = 0;
    // Each pass reloads the listing and reopens the dialog. Delete and Refresh go round again,
    // Accepted opens the set and ends, and any other result ends with message 0, so nothing is
    // reported.
    for (;;) {
        device::PoiListing listing;
        const Nav3Result r = run_device_work(
            context.device, context.status, str::kProgressReadingDeviceList, true,
            [&](const Nav3Progress& p) { return device::fetch_poi_listing(c, listing, p); });
        if (!r.ok()) {
            message = r.message;
            break;
        }
        const std::map<int, QImage> icons = fetch_icons(context, listing);
        base::IniStore store = settings_store(context);
        DeviceListDialog dlg(listing, icons, app::read_open_device(store), context.window);
        // If the device is already gone, the dialog is not shown at all and the pass counts as
        // Rejected.
        const int result = scope.lost() ? QDialog::Rejected : exec_modal(dlg);
        // The dialog's size is stored whatever the result, even when the device was lost.
        app::write_open_device(store, dlg.size_setting());
        save_store(context, store);
        if (scope.lost()) {
            message = str::kMsgDeviceCannotConnect;
            break;
        }
        if (result == QDialog::Accepted) {
            message = open_device_set(context, dlg.chosen());
            break;
        }
        if (result == DeviceListDialog::kDelete) {
            // A chosen name that is no longer in the listing just starts another pass, which
            // refreshes the list.
            const device::PoiSet* set = listing.find(dlg.chosen());
            if (!set) continue;
            const device::PoiSet doomed = *set;
            // The in-use mark lasts only for the deletion; it is cleared at the continue.
            WorkingOnDevice working(context.device);
            const Nav3Result d = run_device_work(
                context.device, context.status, str::kProgressDeletingDeviceFile, false,
                [&](const Nav3Progress&) { return device::delete_poi_set(c, doomed); });
            if (!d.ok()) {
                message = d.message;
                break;
            }
            continue;
        }
        if (result != DeviceListDialog::kRefresh) break;
    }
    report(context, message);
}

// ---- save to the device (1007) ----

// Rows without a coordinate are selected and reported; true when there are none.
bool coordinates_complete(ToolContext& context) {
    // The whole selection is cleared first, so afterwards only the rows lacking coordinates are
    // selected.
    table::PoiTable& t = context.app->table();
    t.select_all(false);
    int first = -1;
    for (int r = 0; r < t.size(); ++r) {
        if (t.row(r).has_coords()) continue;
        t.select(r, true);
        if (first < 0) first = r;
    }
    if (first < 0) return true;
    // The focus and the scroll position go to the first such row, after the view takes over the
    // core's selection.
    t.set_focus(first);
    context.view->sync_selection_from_core();
    context.view->make_visible(first);
    report(context, str::kMsgDeviceCoordinatesEmpty);
    return false;
}

// A pinned row is not counted as a POI. For example, 97 rows with one pinned gives 96, which still
// fits the favourites limit.
int poi_rows(const table::PoiTable& t) {
    return t.size() - (t.pinned() && t.size() > 0 ? 1 : 0);
}

// The related files already on the device under the name, " | " between them.
QString files_on_device(const device::PoiListing& listing, const std::u16string& name, unsigned mask) {
    // Bit k of `mask` stands for RelatedFile k. An extension is listed only when that file is both
    // chosen and present, so a set missing from the device yields an empty string and no overwrite
    // question.
    QStringList found;
    if (const device::PoiSet* set = listing.find(name)) {
        for (int k = 0; k < device::kRelatedFileCount; ++k)
            if ((mask & (1u << k)) && set->has(static_cast<RelatedFile>(k)))
                found << qs(device::kRelatedExtensions[static_cast<std::size_t>(k)]);
    }
    return found.join(QStringLiteral(" | "));
}

// The local file the upload reads: the document's own file, saved first when
// it has changes (and written as OV2 beside it when it is in another
// format), or the rows written to `temp`. Returns 0 or the message; an
// empty `main_file` with 0 means the save was not done (already reported).
int prepare_upload(ToolContext& context, bool file_based, const QString& temp, QString& main_file) {
    // Every path returns 0. A failed or refused save shows only as an empty `main_file`, which the
    // caller tests.
    app::AppState& app = *context.app;
    // Without a file of its own, the rows are written as OV2 into the temporary path.
    if (!file_based) {
        if (!app.load_save(formats::Mode::Save, u8(temp), formats::kOv2)) return 0;
        main_file = temp;
        return 0;
    }
    // A dirty document in GPI format is not saved first; any other dirty document must end in
    // Saved, or the upload stops.
    if (app.dirty() && app.file().format != formats::kGpi) {
        if (app.save() != app::SaveOutcome::Saved) return 0;
    }
    if (app.file().format != formats::kOv2) {
        // Here the document switches to an OV2 copy beside it: for example, /d/a.gpx is written as
        // /d/a.ov2, and the document then points at that file as OV2.
        const std::string ov2 = std::filesystem::path(app.file().path).replace_extension(".ov2").string();
        if (!app.load_save(formats::Mode::Save, ov2, formats::kOv2)) return 0;
        app.file().path = ov2;
        app.file().format = formats::kOv2;
        app.title_refresh = true;
    }
    main_file = qs(app.file().path);
    return 0;
}

// Which source, which files: false when the user stopped.
bool choose_upload(ToolContext& context, bool& file_based, unsigned& mask) {
    app::AppState& app = *context.app;
    file_based = !app.file().path.empty();
    // A dirty untitled document must be saved under a chosen path first. If it is still dirty
    // afterwards, the save did not happen and the command stops.
    if (!file_based && app.dirty() && app.file().name.empty()) {
        // An untitled document is saved to a file first.
        if (!context.ui->choose_path_and_save_as() || app.dirty()) return false;
        file_based = true;
    }
    // The limit question comes only when the title equals the Favorites name, ignoring case, and
    // there are more than 96 POI rows. Cancel is the default answer.
    if (poi_rows(app.table()) > kMaxFavourites &&
        qs(app.display_title()).compare(tr_id(str::kFavoritesName), Qt::CaseInsensitive) == 0) {
        if (show_message(context.window, str::kMsgDeviceFavoritesLimit,
                         {std::to_string(kMaxFavourites)}, PromptIcon::Question,
                         PromptButtons::OkCancel, PromptAnswer::Cancel) != PromptAnswer::Ok)
            return false;
    }
    // Without a file, only the OV2 is sent; with one, the related-files dialog picks the mask.
    mask = device::related_bit(RelatedFile::Ov2);
    if (file_based) {
        RelatedFilesDialog dlg(qs(app.file().path), context.window);
        if (exec_modal(dlg) != QDialog::Accepted) return false;
        mask = dlg.mask();
    }
    return true;
}

void run_save_to_device(ToolContext& context) {
    // The order matters: coordinates are checked and the source chosen before the device is even
    // looked at, so those prompts appear without a connection.
    if (!coordinates_complete(context)) return;
    bool file_based = false;
    unsigned mask = 0;
    if (!choose_upload(context, file_based, mask)) return;
    if (!context.device) return report(context, str::kMsgDeviceCannotConnect);
    DeviceCommandScope scope(context.device);
    const device::Nav3Connection c = context.device->connection();
    // The set is stored on the device under the document's display title.
    const std::u16string name = u16(qs(context.app->display_title()));
    device::PoiListing listing;
    Nav3Result r = run_device_work(
        context.device, context.status, str::kProgressReadingDeviceList, true,
        [&](const Nav3Progress& p) { return device::fetch_poi_listing(c, listing, p); });
    if (!r.ok()) return report(context, r.message);
    const QString existing = files_on_device(listing, name, mask);
    if (!existing.isEmpty() &&
        show_message(context.window, str::kMsgOverwriteFiles, existing, PromptIcon::Question,
                     PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // The device may have gone while the overwrite question was open, so the scope is checked
    // again before anything is written.
    if (scope.lost()) return report(context, str::kMsgDeviceCannotConnect);
    WorkingOnDevice working(context.device);
    QTemporaryDir temp;
    if (!temp.isValid()) return report(context, str::kMsgFileSystemError);
    QString main_file;
    // The temporary path is used only for a document without its own file; the folder must live
    // until the upload ends.
    prepare_upload(context, file_based, temp.filePath(QStringLiteral("upload.ov2")), main_file);
    if (main_file.isEmpty()) return;
    r = run_device_work(context.device, context.status, str::kProgressSavingToDevice, false,
                        [&](const Nav3Progress& p) {
                            return device::upload_poi_set(c, name, to_path(main_file), mask, p);
                        });
    // Whatever the upload returned is reported; a result of 0 shows nothing.
    report(context, r.message);
}

// ---- the screenshots (1004) ----

// The screenshots' size, read from the first one; 480 x 272 when unknown.
QSize native_size(ToolContext& context, device::ScreenshotKind kind,
                  const device::ScreenshotListing& listing) {
    // Used when there are no shots, the download fails, or the data cannot be read.
    const QSize fallback(480, 272);
    if (listing.shots.empty()) return fallback;
    const device::Nav3Connection c = context.device->connection();
    std::string bytes;
    const std::u16string name = listing.shots.front().name;
    const Nav3Result r = run_device_work(
        context.device, context.status, str::kProgressReadingDeviceFile, true,
        [&](const Nav3Progress& p) { return device::download_screenshot(c, kind, name, bytes, p); });
    if (!r.ok()) return fallback;
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // For screen dumps only the first 26 bytes are passed to read the BMP header size; other kinds
    // are decoded as a whole image.
    if (kind == device::ScreenshotKind::Dumps) return bmp_header_size(data.left(26)).value_or(fallback);
    const QImage image = QImage::fromData(data);
    return image.isNull() ? fallback : image.size();
}

// Shared state across one dump: the references must outlive the run. `count` counts written files,
// and `remembered` holds the last overwrite answer, starting at No so the first clash asks.
struct DumpRun {
    ToolContext& context;
    device::ScreenshotKind kind;
    const device::ScreenshotListing& listing;
    const DumpRequest& request;
    int count = 0;
    PromptAnswer remembered = PromptAnswer::No;
};

// Where a screenshot goes; false when it is skipped (or everything stops:
// `stop` is set).
bool target_for(DumpRun& run, const device::Screenshot& shot, QString& target, bool& stop) {
    // Target name example: shot "s1" with PNG chosen becomes folder/s1.png, with the timestamp
    // suffix inserted before the dot only for ScreenDump when requested.
    QString name = qs(shot.name);
    if (run.kind == device::ScreenshotKind::ScreenDump && run.request.append_timestamp)
        name += timestamp_suffix(qs(shot.date));
    target = QDir(run.request.folder).filePath(name + QLatin1Char('.') +
                                               QLatin1String(image_extension(run.request.format)));
    const QFileInfo info(target);
    if (!info.exists()) return true;
    // NoAll skips every later existing file without asking, and YesAll overwrites without asking.
    // A plain Yes or No is stored but still asks at the next clash.
    if (run.remembered == PromptAnswer::NoAll) return false;
    if (run.remembered != PromptAnswer::YesAll) {
        const PromptAnswer a = ask_overwrite(run.context.window, QDir::toNativeSeparators(target));
        if (a == PromptAnswer::Cancel) {
            stop = true;
            return false;
        }
        run.remembered = a;
        if (a == PromptAnswer::No || a == PromptAnswer::NoAll) return false;
    }
    // A read-only target is made writable before it is overwritten.
    if (base::is_read_only_file(to_path(target))) base::clear_read_only(to_path(target));
    return true;
}

// Fetches, converts and writes the picked screenshots. Returns 0 when every
// one was handled (or the user stopped), else the message.
int dump_screenshots(DumpRun& run, QString& failed) {
    const ImageFormat native = run.kind == device::ScreenshotKind::Dumps ? ImageFormat::Bmp : ImageFormat::Png;
    // Conversion is needed when a size is set, the format differs from the native one, or there is
    // a rotation. For example, dumps kept as BMP with no size or rotation are written byte for
    // byte.
    const bool convert = run.request.size || run.request.format != native || run.request.rotation != 0;
    const ImageConversion how{run.request.size, run.request.rotation, run.request.format};
    const device::Nav3Connection c = run.context.device->connection();
    LongOperation busy;
    for (int position : run.request.picked) {
        // A true result from pump is handled like Cancel: -1, with no message.
        if (pump(true)) return -1;
        const device::Screenshot& shot = run.listing.shots[static_cast<std::size_t>(position)];
        QString target;
        bool stop = false;
        if (!target_for(run, shot, target, stop)) {
            if (stop) return -1;
            continue;
        }
        if (run.context.status) {
            run.context.status->set_text(qs(strings::format(
                str::kProgressConvertingFilesCount,
                {std::to_string(run.count), u8(QFileInfo(target).fileName())})));
        }
        std::string bytes;
        const Nav3Result r = run_device_work(
            run.context.device, nullptr, 0, true, [&](const Nav3Progress& p) {
                return device::download_screenshot(c, run.kind, shot.name, bytes, p);
            });
        // A cancelled download returns -1; dump_pass turns negatives into no message.
        if (r.cancelled) return -1;
        if (!r.ok()) return r.message;
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (convert) data = convert_image(data, how);
        // An empty conversion result or a failed write stops the run and names the file. Files
        // written earlier stay on disk.
        if (data.isEmpty() || write_file_whole(target, data) != 0) {
            failed = QDir::toNativeSeparators(target);
            return str::kMsgCannotSaveFile;
        }
        ++run.count;
    }
    return 0;
}

// One pass of the command: the listing, the dialog and what the user chose.
// Returns the dialog's result, or -1 with `message` set when a request failed.
int dump_pass(ToolContext& context, DeviceCommandScope& scope, int& message, QString& arg) {
    const device::ScreenshotKind kind = context.device->kind();
    const device::Nav3Connection c = context.device->connection();
    device::ScreenshotListing listing;
    Nav3Result r = run_device_work(
        context.device, context.status, str::kProgressReadingDeviceList, true,
        [&](const Nav3Progress& p) { return device::fetch_screenshot_listing(c, kind, listing, p); });
    if (!r.ok()) {
        message = r.message;
        return -1;
    }
    std::vector<ScreenshotEntry> entries;
    for (const device::Screenshot& s : listing.shots) entries.push_back({qs(s.name), qs(s.date)});
    const QSize native = native_size(context, kind, listing);
    base::IniStore store = settings_store(context);
    DumpDialog dlg(static_cast<int>(kind), entries, native, app::read_dump_device(store),
                   context.window);
    // As in the open command, a lost device skips the dialog and is then reported.
    const int result = scope.lost() ? QDialog::Rejected : exec_modal(dlg);
    if (scope.lost()) {
        message = str::kMsgDeviceCannotConnect;
        return -1;
    }
    // After Delete all, kRefresh makes the caller list the screenshots again; a failed deletion
    // returns -1 with its message.
    if (result == DumpDialog::kDeleteAll) {
        WorkingOnDevice working(context.device);
        r = run_device_work(context.device, context.status, str::kProgressDeletingDeviceFile, false,
                            [&](const Nav3Progress&) { return device::delete_all_screenshots(c); });
        message = r.message;
        return r.ok() ? DumpDialog::kRefresh : -1;
    }
    // Any other result, such as Rejected, is returned as it is; it is not kRefresh, so the
    // caller's loop ends with message 0.
    if (result != QDialog::Accepted) return result;
    // The dialog's settings are stored only when the user accepted.
    app::write_dump_device(store, dlg.settings());
    save_store(context, store);
    DumpRun run{context, kind, listing, dlg.request()};
    message = dump_screenshots(run, arg);
    // Success reports the count: for example, 3 written files give the converted message with "3".
    if (message == 0) {
        message = str::kMsgFilesConverted;
        arg = QString::number(run.count);
    }
    // -1 from stopping means the user ended it, so nothing is shown.
    if (message < 0) message = 0;
    return QDialog::Accepted;
}

void run_dump_device(ToolContext& context) {
    if (!context.device) return report(context, str::kMsgDeviceCannotConnect);
    DeviceCommandScope scope(context.device);
    int message = 0;
    QString arg;
    // Passes repeat only while a pass returns kRefresh (a refresh or a completed Delete all).
    while (dump_pass(context, scope, message, arg) == DumpDialog::kRefresh) {
    }
    if (context.status) context.status->end_progress();
    // `arg` carries either the file count or the path of the file that could not be saved.
    if (message != 0) show_message(context.window, message, arg, PromptIcon::Information);
}

}  // namespace

// Returns true when the id is one of the device commands and was run; false lets the caller try
// other handlers.
bool run_device_command(ToolContext& context, int id) {
    switch (id) {
        case app::cmd::kOpenDevice:
            run_open_from_device(context);
            return true;
        case app::cmd::kSaveDevice:
            run_save_to_device(context);
            return true;
        case app::cmd::kDumpDevice:
            run_dump_device(context);
            return true;
        case app::cmd::kQueryName:
            run_name_lookup(context.window);
            return true;
        case app::cmd::kConvertNames:
            run_rename_folder(context.window, context.status);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui

// Command 1045 (F5): the POIs of the table as markers on the map in the pane.
// The page is written into a folder of its own in the temporary folder, made
// once per run and removed when the program ends, and the pane's browser
// loads it from there.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QTemporaryDir>
#include <memory>

#include "app/commands.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "gui/main_window.h"
#include "gui/map_assets.h"
#include "gui/map_pane.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"
#include "map/map_page.h"

namespace orv::gui {

namespace {

// The page's folder: made on first use, removed at exit with everything in it.
std::unique_ptr<QTemporaryDir>& page_folder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

QString map_page_path() {
    auto& folder = page_folder();
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ORV-XXXXXX"));
        qAddPostRoutine([] { page_folder().reset(); });
    }
    if (!folder->isValid()) return QDir::tempPath() + QStringLiteral("/ORV-map.htm");
    return folder->filePath(QStringLiteral("ORVmap.htm"));
}

// The services behind the map, from the settings file ([Map]); the defaults
// when there is none.
app::MapSettings map_settings(const app::AppState& app) {
    if (app.settings().file.empty()) return app::MapSettings();
    base::IniStore store;
    store.load_file(app.settings().file);
    return app::read_map(store);
}

map::PageOptions page_options(const ToolContext& c) {
    const app::AppState& app = *c.app;
    const app::Settings& s = app.settings();
    const table::PoiTable& t = app.table();
    map::PageOptions o;
    o.lng_first = s.flag(app::Flag::LngFirst);
    o.dms = s.flag(app::Flag::DmsFormat);
    o.compass = s.flag(app::Flag::CompassDirection);
    o.metric = s.flag(app::Flag::MetricUnit);
    o.speed_cameras = t.kind() == table::TableKind::SpeedCamera;
    o.favourites = t.favourites();
    o.use_cookie = s.flag(app::Flag::GoogleMapsCookie);
    o.update_memo = s.flag(app::Flag::GoogleMapsMemo);
    o.flash_route = s.flag(app::Flag::GoogleMapsRoute);
    o.region = s.google_maps_lang;
    // The table's font for the info window: the chosen one, else the one the
    // table shows.
    const QFont font = c.view->font();
    o.font_italic = s.font.name.empty() ? font.italic() : s.font.italic;
    o.font_weight = s.font.name.empty() ? 400 : s.font.weight;
    o.font_px =
        s.font.name.empty() ? QFontInfo(font).pixelSize() : map::info_font_px(s.font.height);
    o.font_face = s.font.name.empty() ? u8(font.family()) : s.font.name;
    o.text_colour = s.font.color;
    o.assets_url = u8(map_assets_url().toString());
    const app::MapSettings m = map_settings(app);
    o.tile_url = m.tile_url;
    o.tile_attribution = m.tile_attribution;
    o.geocoder = m.geocoder == app::Geocoder::Google ? 1 : 0;
    o.geocoder_base = m.geocoder_base();
    o.geocoder_key = m.geocoder_key;
    o.title = u8(program_title());
    return o;
}

// The rows to show: the selection when some but not all rows are selected,
// else every row; in table order.
std::vector<int> rows_to_show(const table::PoiTable& t) {
    const int selected = t.selected_count();
    if (selected > 0 && selected < t.size()) return t.selected_rows();
    std::vector<int> rows(static_cast<std::size_t>(t.size()));
    for (int r = 0; r < t.size(); ++r) rows[static_cast<std::size_t>(r)] = r;
    return rows;
}

void show_map(ToolContext& c) {
    ModalScope modal;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    c.status->set_text(tr_id(str::kProgressShowingMap));
    c.status->repaint();
    MapPane* pane = c.window->map_pane();
    if (!pane->open_pane()) return;
    const std::vector<int> rows = rows_to_show(c.app->table());
    const QString path = map_page_path();
    const map::PageResult written =
        map::write_map_page(path.toStdString(), c.app->doc(), rows, page_options(c));
    if (!written.status.ok()) {
        QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        show_message(c.window, str::kMsgDiskError, QDir::toNativeSeparators(path),
                     PromptIcon::Information);
        c.app->status_reset = true;
        return;
    }
    pane->navigate(path);
    if (written.first_marker_row >= 0) c.view->make_visible(written.first_marker_row);
    c.app->status_reset = true;
}

}  // namespace

bool run_map_command(ToolContext& context, int id) {
    if (id != app::cmd::kGoogleMaps) return false;
    show_map(context);
    return true;
}

}  // namespace orv::gui

// Look up coordinates (1027, Alt+Q) and addresses (1028, Alt+A) through the
// geocoding service of the [Map] settings, and show the POIs in the
// desktop's KML viewer (1046, F6).
//
// The queries run on the GUI thread, one row at a time (map/geocode_rows.h):
// a running bar with the progress text in the status bar, the wait cursor,
// and Esc before each query ends the loop. The message that ended it, if
// any, is shown as an information box once the bar and the cursor are gone.
//
// The KML viewer: the rows are written into one file in the temporary folder
// per process (replaced by the next 1046, removed when the window goes),
// which the desktop opens with the application it associates with KML
// files. Whether there is one is asked once, when the window is made, of
// xdg-mime, without a shell and without waiting for its answer.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <optional>

#include "app/commands.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "gui/desktop_handler.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"
#include "map/earth_file.h"
#include "map/geocode_rows.h"

namespace orv::gui {

namespace cmd = app::cmd;

namespace {

// The window's side of the queries.
class WindowGeocodeUi : public map::GeocodeUi {
  public:
    explicit WindowGeocodeUi(StatusBar* status) : status_(status) {}
    void progress(const std::string& text) override {
        if (status_ != nullptr) status_->show_marquee(qs(text));
    }
    bool esc_pressed() override { return pump(true); }
    void busy() override { pump(false); }
    void wait(std::chrono::milliseconds time) override {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < time.count()) {
            pump(false);
            const auto rest = time.count() - clock.elapsed();
            if (rest > 0) QThread::msleep(static_cast<unsigned long>(std::min<qint64>(rest, 10)));
        }
    }
    void message(int string_id) override { message_ = string_id; }
    int pending_message() const { return message_; }

  private:
    StatusBar* status_;
    int message_ = 0;
};

map::GeocoderConfig geocoder_config(const ToolContext& c) {
    base::IniStore store;
    if (c.window != nullptr && !c.window->settings_file().empty())
        store.load_file(c.window->settings_file());
    const app::MapSettings s = app::read_map(store);
    map::GeocoderConfig config;
    config.backend = s.geocoder == app::Geocoder::Google ? map::GeocodeBackend::Google
                                                         : map::GeocodeBackend::Nominatim;
    config.base_url = s.geocoder_base();
    config.key = s.geocoder_key;
    config.user_agent = "Orvane-for-TomTom/" ORVANE_VERSION;
    return config;
}

// One geocoder while the program runs, so that the pause between requests
// to the public service holds across commands; made again when the settings
// name another service.
map::Geocoder& geocoder_for(const map::GeocoderConfig& config) {
    static std::optional<map::Geocoder> geocoder;
    if (!geocoder || geocoder->config().backend != config.backend ||
        geocoder->config().base_url != config.base_url || geocoder->config().key != config.key)
        geocoder.emplace(config);
    return *geocoder;
}

void run_query(ToolContext& c, bool coordinates) {
    WindowGeocodeUi ui(c.status);
    {
        LongOperation busy;
        map::Geocoder& geocoder = geocoder_for(geocoder_config(c));
        if (coordinates) {
            map::query_coordinates(c.app->doc(), geocoder, ui);
        } else {
            map::query_addresses(c.app->doc(), geocoder, ui);
        }
        if (c.status != nullptr) c.status->end_progress();
    }
    if (ui.pending_message() != 0)
        show_message(c.window, ui.pending_message(), QString(), PromptIcon::Information);
    c.app->title_refresh = true;
    c.app->status_reset = true;
}

// ---- the desktop's KML viewer ----


QString earth_file_path() {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("orvane-%1-%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(tr_id(str::kGoogleEarthTempFile)));
}

void show_in_earth(ToolContext& c) {
    const QString path = earth_file_path();
    int message = 0;
    {
        LongOperation busy;
        message = map::write_earth_file(c.app->table(), path.toStdString());
    }
    if (message != 0) {
        show_message(c.window, message, qs(c.app->display_title()), PromptIcon::Warning);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

QProcess* start_earth_detection(ToolContext& context) {
    if (context.window == nullptr) return nullptr;
    app::AppState* app = context.app;
    MainWindow* window = context.window;
    return query_default_handler(window, QStringLiteral("application/vnd.google-earth.kml+xml"),
                                 [app, window](bool found) {
                                     app->host.google_earth = found;
                                     window->update_command_states();
                                 });
}

void remove_earth_file() {
    QFile::remove(earth_file_path());
}

bool run_geocode_command(ToolContext& context, int id) {
    switch (id) {
        case cmd::kQueryCoordinates:
            run_query(context, true);
            return true;
        case cmd::kQueryAddress:
            run_query(context, false);
            return true;
        case cmd::kGoogleEarth:
            show_in_earth(context);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui

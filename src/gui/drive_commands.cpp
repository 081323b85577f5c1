// The commands of drive-mounted devices and the device maker's desktop
// application: Open Favorites (1002) reads a device's favourites through the
// favourites dialog, Add Favorite (1035) hands the selected POI to the
// desktop application through its URL scheme, Update Ephemeris (1047) runs
// dialog 6013.
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "app/commands.h"
#include "app/favourite_link.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "gui/check_window.h"
#include "gui/desktop_handler.h"
#include "gui/drive_favourites_dialog.h"
#include "gui/ephemeris_dialog.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"

namespace orv::gui {

namespace {

// The favourites dialog's choices, kept while the program runs.
struct FavouritesChoice {
    QString folder;
    bool include_home_recent = false;
};
FavouritesChoice& favourites_choice() {
    static FavouritesChoice choice;
    return choice;
}

void open_favourites(ToolContext& c) {
    if (!c.app->ask_keep_unsaved()) return;
    FavouritesChoice& choice = favourites_choice();
    FavouritesDialog dlg(choice.folder, choice.include_home_recent, c.window);
    if (exec_modal(dlg) != QDialog::Accepted) return;
    choice.folder = dlg.folder();
    choice.include_home_recent = dlg.include_home_recent();
    close_check_window(c);
    bool ok = false;
    {
        LongOperation busy;
        ok = c.app->open_favourites(u8(dlg.candidate()), choice.include_home_recent);
    }
    c.status->end_progress();
    if (!ok) return;
    c.view->scrollToTop();
    if (c.app->settings().flag(app::Flag::AutoColumn)) c.view->fit_columns(table::kFitAll);
}

void add_favourite(ToolContext& c) {
    const std::string link = app::favourite_link(*c.app);
    // The outcome is the desktop application's business.
    if (!link.empty()) QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(link)));
}

void update_ephemeris(ToolContext& c) {
    base::IniStore store;
    if (!c.window->settings_file().empty()) store.load_file(c.window->settings_file());
    const app::EphemerisSettings settings = app::read_ephemeris(store);
    c.status->show_marquee(tr_id(str::kProgressUpdatingEphemerisEsc));
    EphemerisDialog dlg(settings.host, c.status, c.window);
    exec_modal(dlg);
    c.status->end_progress();
}

}  // namespace

// Asks the desktop, without a shell and without waiting for the answer,
// whether an application handles the desktop application's URL scheme;
// Add Favorite is enabled from then on when one does.
QProcess* start_drive_probes(ToolContext& c) {
    MainWindow* window = c.window;
    app::AppState* app = c.app;
    return query_default_handler(window, QStringLiteral("x-scheme-handler/") + qs(app::kFavouriteScheme),
                                 [window, app](bool found) {
                                     app->host.tomtom_home = found;
                                     window->update_command_states();
                                 });
}

bool run_drive_command(ToolContext& context, int id) {
    switch (id) {
        case app::cmd::kOpenFavorites:
            open_favourites(context);
            return true;
        case app::cmd::kAddFavorite:
            add_favourite(context);
            return true;
        case app::cmd::kUpdateEphemeris:
            update_ephemeris(context);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui

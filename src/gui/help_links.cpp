/*
 * Turns the four help-link commands into addresses read fresh from the settings file and opens
 * them. A replaceable opener is kept in a function-local static shared by every caller; when it is
 * empty, the desktop's handler is used instead.
 */
#include "gui/help_links.h"

#include <QDesktopServices>

#include "app/app_state.h"
#include "app/commands.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/tool_commands.h"

namespace orv::gui {

namespace cmd = app::cmd;

namespace {
LinkOpener& opener() {
    static LinkOpener hook;
    return hook;
}
}  // namespace

void set_link_opener(LinkOpener hook) {
    opener() = std::move(hook);
}

bool open_link(const QUrl& url) {
    // A URL with no scheme, such as a bare host name, is refused before any opener sees it.
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

app::LinkSettings current_links(const app::AppState& app) {
    base::IniStore store;
    if (!app.settings().file.empty()) store.load_file(app.settings().file);
    return app::read_links(store);
}

bool run_help_link_command(ToolContext& context, int id) {
    if (id != cmd::kLinkTomTomHome && id != cmd::kLinkForum && id != cmd::kLinkProgramHome &&
        id != cmd::kLinkContactAuthor)
        return false;
    const std::string address = current_links(*context.app).address(id);
    const bool opened = open_link(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
    // Only the mail command reports a failure. True is still returned because the id was handled.
    if (!opened && id == cmd::kLinkContactAuthor)
        show_message(context.window, str::kMsgCannotStartMail, QString(), PromptIcon::Information);
    return true;
}

}  // namespace orv::gui

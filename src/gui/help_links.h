// The Help menu's web links (commands 1058..1061) and the opening of a web
// address or mail link with the desktop's handler. The addresses come from
// the [Links] settings, read when a link is used.
#pragma once

#include <QUrl>
#include <functional>

#include "app/settings.h"

namespace orv::app {
class AppState;
}

namespace orv::gui {

struct ToolContext;

// Opens an address with the desktop's handler for its scheme
// (QDesktopServices::openUrl, i.e. xdg-open); false when none could be
// started. Tests install an opener in its place (nullptr removes it).
using LinkOpener = std::function<bool(const QUrl&)>;
void set_link_opener(LinkOpener opener);
bool open_link(const QUrl& url);

// The [Links] settings of the program's settings file (the defaults when
// the program has none).
app::LinkSettings current_links(const app::AppState& app);

// Commands 1058..1061: opens the command's address. Only the mail link
// reports a failure (message 14252); a web link that cannot be opened is
// left silently. False for the ids of other commands.
bool run_help_link_command(ToolContext& context, int id);

}  // namespace orv::gui

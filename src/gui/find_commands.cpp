// Find (1029), find next (1030), replace (1031) and replace match (1032):
// the dialogs keep their texts and flags in the application state; the
// search and the replacement are the core's (tools/find_replace.h); the
// window scrolls the row found into view.
#include <QAction>
#include <QMetaObject>
#include <QPointer>

#include "app/commands.h"
#include "base/string_ids.h"
#include "gui/find_dialog.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"
#include "tools/find_replace.h"

namespace orv::gui {

namespace cmd = app::cmd;

namespace {

void scroll_to(ToolContext& c, int row) {
    if (row >= 0 && c.view != nullptr) c.view->make_visible(row);
}

// Opens the dialog on the stored state; true when OK stored its choices.
bool ask(ToolContext& c, FindDialog::Mode mode) {
    FindDialog dlg(mode, c.app->find_state(), c.window);
    const int result = exec_modal(dlg);
    if (result != QDialog::Accepted) return false;
    c.app->set_find_state(dlg.state());
    return true;
}

void find(ToolContext& c) {
    if (!ask(c, FindDialog::Mode::Find)) return;
    int row = -1;
    {
        LongOperation busy;
        row = tools::find_first(c.app->doc(), c.app->find_state(), c.app->notation());
    }
    scroll_to(c, row);
}

void find_next(ToolContext& c) {
    int row = -1;
    {
        LongOperation busy;
        row = tools::find_next(c.app->doc(), c.app->find_state(), c.app->notation());
    }
    scroll_to(c, row);
}

void replace(ToolContext& c) {
    if (!ask(c, FindDialog::Mode::Replace)) return;
    if (!c.app->find_state().all) {
        // One at a time: find next selects the next match after the
        // selection, which replace match (F4) then replaces.
        QPointer<MainWindow> window = c.window;
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (window) window->run_command(cmd::kFindNext);
            },
            Qt::QueuedConnection);
        return;
    }
    if (c.status != nullptr) {
        c.status->set_text(tr_id(str::kProgressReplacing));
        c.status->repaint();
    }
    bool changed = false;
    {
        LongOperation busy;
        changed = tools::replace_all(c.app->doc(), c.app->find_state(), c.app->edit_options());
    }
    if (changed) c.app->title_refresh = true;
    scroll_to(c, c.app->table().first_selected());
    c.app->status_reset = true;
}

void replace_match(ToolContext& c) {
    bool changed = false;
    int row = -1;
    {
        LongOperation busy;
        row = tools::replace_match(c.app->doc(), c.app->find_state(), c.app->edit_options(),
                                   &changed);
    }
    if (changed) c.app->title_refresh = true;
    scroll_to(c, row);
}

}  // namespace

bool run_find_command(ToolContext& context, int id) {
    switch (id) {
        case cmd::kFind:
            find(context);
            return true;
        case cmd::kFindNext:
            find_next(context);
            return true;
        case cmd::kReplace:
            replace(context);
            return true;
        case cmd::kReplaceNext:
            replace_match(context);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui

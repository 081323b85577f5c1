/*
 * Connects the main window to other windows over a shared exchange channel. A listener answers
 * their requests through handle(): readiness, route blocks, where the window is, drag hovers,
 * drops and leaves. send_route() and the three drag callbacks that start() installs on the table
 * view send requests the other way. A directory watcher on the channel folder re-runs
 * refresh_sibling(), which keeps app_.host.sibling_window in step with whether a sibling-class
 * window exists. Incoming blocks are read and inserted before the answer goes back. target_
 * remembers the window a drag out of this table currently hovers over, and start() must run before
 * socket() has a path.
 */
#include "gui/window_exchange.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "app/commands.h"
#include "app/exchange.h"
#include "base/string_ids.h"
#include "gui/cell_editor.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"

namespace orv::gui {

namespace cmd = app::cmd;
using device::BlockKind;
using exchange::Answer;
using exchange::Message;
using exchange::Request;

namespace {

// Wall-clock milliseconds, so stamps taken in different processes can be compared when choosing
// between overlapping windows.
qint64 now_ms() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The process id in a socket's name "<Class>-<pid>-<n>".
qint64 socket_pid(const QString& path) {
    // For "Foo-1234-2" the three parts give pid 1234; any other count of parts gives -1, which
    // never matches this process's pid, so other_windows() keeps that socket.
    const QStringList parts = QFileInfo(path).fileName().split(QLatin1Char('-'));
    return parts.size() == 3 ? parts[1].toLongLong() : -1;
}

}  // namespace

WindowExchange::WindowExchange(MainWindow& window, app::AppState& app, exchange::Channel channel)
    : QObject(&window), window_(window), app_(app), channel_(std::move(channel)) {
    // Stamped at construction so that a window that has never been activated still answers Where
    // with a time; the event filter renews it on each activation.
    activated_ms_ = now_ms();
    window_.installEventFilter(this);
}

// The sibling flag is kept current only while this object exists, so it is reset when the object
// goes.
WindowExchange::~WindowExchange() {
    app_.host.sibling_window = false;
}

void WindowExchange::start() {
    listener_ = new exchange::Listener(
        channel_, device::kOwnClass, [this](const Request& r) { return handle(r); }, this);
    listener_->listen();
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(channel_.dir);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { refresh_sibling(); });
    // The watcher reports only later changes to the folder, so the present state is checked once
    // here.
    refresh_sibling();

    PoiView* view = window_.table_view();
    // The view calls these hooks while a drag has left its own table; each one is routed back into
    // this object.
    view->drag_outside = [this](const QPoint& global, bool move) {
        return drag_outside(global, move);
    };
    view->drag_back = [this] { drag_back(); };
    view->drop_outside = [this](bool move) { drop_outside(move); };
}

QString WindowExchange::socket() const {
    // Empty until start() has created the listener.
    return listener_ ? listener_->path() : QString();
}

bool WindowExchange::eventFilter(QObject* watched, QEvent* event) {
    // Where answers carry this stamp. Returning the base result lets the activation event go on to
    // the window.
    if (watched == &window_ && event->type() == QEvent::WindowActivate) activated_ms_ = now_ms();
    return QObject::eventFilter(watched, event);
}

void WindowExchange::refresh_sibling() {
    const bool there = !exchange::find_windows(channel_, device::kSiblingClass).empty();
    // Nothing is refreshed when the state did not flip, so command states are recomputed only on a
    // real change.
    if (there == app_.host.sibling_window) return;
    app_.host.sibling_window = there;
    window_.update_command_states();
}

bool WindowExchange::command_running() const {
    return window_.command_running();
}

std::vector<QString> WindowExchange::other_windows() const {
    // Windows of this process cannot answer while this one waits for them.
    const qint64 pid = QCoreApplication::applicationPid();
    std::vector<QString> out;
    for (const QString& s : exchange::find_windows(channel_, device::kOwnClass, socket())) {
        if (socket_pid(s) != pid) out.push_back(s);
    }
    for (const QString& s : exchange::find_windows(channel_, device::kSiblingClass)) {
        if (socket_pid(s) != pid) out.push_back(s);
    }
    return out;
}

// The text shows until the next refresh tick puts "Ready" back.
void WindowExchange::show_status(int string_id) {
    // Painted at once because the work that follows blocks the event loop; status_reset has the
    // refresh tick put "Ready" back later.
    window_.status()->set_text(tr_id(string_id));
    window_.status()->repaint();
    app_.status_reset = true;
}

// ---- what the others ask of this window ----

Answer WindowExchange::handle(const Request& r) {
    switch (r.message) {
        case Message::Ask:
            // Ask only reports whether this window could take rows now; nothing is read.
            return Answer{app::receive_answer(app_, command_running()), 0};
        case Message::Read:
            // Only when it could be asked: not during a command, and only
            // into an ordinary list.
            if (const int a = app::receive_answer(app_, command_running());
                a != device::kAnswerReady)
                return Answer{a, 0};
            // A row of -1 takes the route block in the way receive() handles route blocks.
            return receive(BlockKind::Route, -1);
        case Message::Where:
            // The stamp lets the asker prefer the most recently activated of several windows that
            // all contain the point.
            return window_is_at(r.pos) ? Answer{1, activated_ms_} : Answer{0, 0};
        case Message::Hover:
            return hover(r.pos);
        case Message::DropOwn:
        case Message::DropSibling: {
            // Read before leave_drop_target() ends the foreign drag; a negative row becomes 0, the
            // top of the table.
            const int at = std::max(0, window_.table_view()->drop_row());
            // The drop marker goes even when the answer below then refuses the drop.
            leave_drop_target();
            if (const int a = app::receive_answer(app_, command_running());
                a != device::kAnswerReady)
                return Answer{a, 0};
            // DropOwn comes from another window of this program; DropSibling comes from the route
            // editor.
            return receive(r.message == Message::DropOwn ? BlockKind::Drag
                                                         : BlockKind::SiblingDrag,
                           at);
        }
        case Message::Leave:
            leave_drop_target();
            return Answer{0, 0};
    }
    // Reached only by a message value outside the cases above, which gets a plain 0.
    return Answer{0, 0};
}

bool WindowExchange::window_is_at(const QPoint& global) const {
    // A hidden or minimised window never claims a point, even if its frame rectangle contains it.
    return window_.isVisible() && !window_.isMinimized() &&
           window_.frameGeometry().contains(global);
}

// Route blocks (at -1) and dropped rows: the block is read and its records
// inserted before the answer goes back, so that the sender may free its
// memory and, for a move, delete its rows. Messages wait until then.
Answer WindowExchange::receive(BlockKind kind, int at) {
    window_.raise();
    // Brought to the front so the user sees where the rows arrive.
    window_.activateWindow();
    WaitCursor wait;
    show_status(str::kProgressReceivingPois);
    const std::string_view title =
        kind == BlockKind::Drag ? device::kOwnTitle : device::kSiblingTitle;
    // The title picks the shared block: Drag reads this program's own title, while Route and
    // SiblingDrag read the sibling's.
    const std::optional<std::string> bytes = exchange::read_block(channel_, title);
    if (!bytes) {
        // Deferred to the event loop, so the box appears only after this answer has gone back and
        // the sender is not kept waiting on it.
        QTimer::singleShot(0, this, [this] {
            app_.ui().message(str::kMsgReceiveMemoryError, std::string(), true);
        });
        // The error's string id doubles as the answer value, so the sender sees a non-zero
        // refusal.
        return Answer{str::kMsgReceiveMemoryError, 0};
    }
    const app::ReceiveResult result =
        app::receive_records(app_, kind, device::decode_block(kind, *bytes), at);
    app_.title_refresh = true;
    window_.after_command();
    if (result.dropped > 0) {
        QTimer::singleShot(0, this, [this, n = result.dropped] {
            app_.ui().message(str::kMsgDuplicatesDropped, std::to_string(n), false);
        });
    }
    // 0 means the rows are in; drop_outside() deletes moved rows only on this answer.
    return Answer{0, 0};
}

Answer WindowExchange::hover(const QPoint& global) {
    PoiView* view = window_.table_view();
    // Only an idle ordinary list can take a drop; 0 tells the dragging window that there is no
    // drop here.
    if (command_running() || app_.table().kind() != table::TableKind::Ordinary) {
        return Answer{0, 0};
    }
    if (!view->foreign_drag()) {
        // The first hover of a drag: an open edit is dropped as with Esc, and
        // the selection is cleared, so that the drop point shows alone.
        if (window_.cell_editor()->active()) window_.cell_editor()->cancel();
        app_.table().select_all(false);
        view->sync_selection_from_core();
        view->begin_foreign_drag();
    }
    // The global point is mapped into the viewport; kAnswerReady is returned only when the view
    // found a drop position there.
    const table::DropMode m = view->foreign_drag_at(view->viewport()->mapFromGlobal(global));
    return Answer{m != table::DropMode::None ? device::kAnswerReady : 0, 0};
}

void WindowExchange::leave_drop_target() {
    window_.table_view()->end_foreign_drag();
}

// ---- sending ----

void WindowExchange::send_route() {
    WaitCursor wait;
    show_status(str::kProgressSendingPois);
    // The block lives in `memory` until this function returns, which is after the Read request has
    // been answered, so the editor can read it meanwhile.
    exchange::OutgoingBlock memory;
    if (!memory.create(channel_, device::kOwnTitle,
                       device::encode_block(BlockKind::Route, app::selected_records(app_)))) {
        app_.ui().message(str::kMsgSendOutOfMemory, std::string(), true);
        return;
    }
    const std::vector<QString> editors = exchange::find_windows(channel_, device::kSiblingClass);
    std::optional<Answer> ready;
    // Only the first route editor found is asked.
    if (!editors.empty()) {
        ready = exchange::send_request(editors.front(), Request{Message::Ask, {}},
                                       exchange::kQuickAnswerMs);
    }
    // No editor, no answer within kQuickAnswerMs, or a not-ready answer all end here.
    // refresh_sibling() runs first so that command states catch an editor that has gone.
    if (!ready || ready->value != device::kAnswerReady) {
        refresh_sibling();
        app_.ui().message(str::kMsgSiblingBusy, std::string(), true);
        return;
    }
    exchange::send_request(editors.front(), Request{Message::Read, {}}, exchange::kReadAnswerMs);
}

table::DropMode WindowExchange::drag_outside(const QPoint& global, bool move) {
    // A non-ordinary table never drags out, and a window it was hovering over is told to leave.
    if (app_.table().kind() != table::TableKind::Ordinary) {
        drag_back();
        return table::DropMode::None;
    }
    // The window under the pointer: of those that say the point is theirs,
    // the one active last.
    QString found;
    qint64 latest = -1;
    for (const QString& s : other_windows()) {
        const auto a =
            exchange::send_request(s, Request{Message::Where, global}, exchange::kQuickAnswerMs);
        // With stamps 5000 and 7000 from two windows that both answer 1, the one with 7000 wins;
        // on a tie the first found stays.
        if (a && a->value == 1 && a->stamp > latest) {
            latest = a->stamp;
            found = s;
        }
    }
    // Moving to another window, or to none, first sends Leave to the old one so its drop marker
    // goes.
    if (found != target_) drag_back();
    if (found.isEmpty()) return table::DropMode::None;
    const auto a =
        exchange::send_request(found, Request{Message::Hover, global}, exchange::kQuickAnswerMs);
    // Without an answer the window is not remembered, unless it already was the target.
    if (!a) return table::DropMode::None;
    // Remembered whatever it answered, so that it hears when the drag leaves.
    target_ = found;
    if (a->value != device::kAnswerReady) return table::DropMode::None;
    // Once the target accepts, the caller's flag alone chooses between move and copy.
    return move ? table::DropMode::Move : table::DropMode::Copy;
}

void WindowExchange::drag_back() {
    // target_ is cleared afterwards, so each target hears Leave at most once.
    if (target_.isEmpty()) return;
    exchange::send_request(target_, Request{Message::Leave, {}}, exchange::kQuickAnswerMs);
    target_.clear();
}

void WindowExchange::drop_outside(bool move) {
    // Taken and cleared first, so the target is forgotten whether or not the drop succeeds.
    const QString target = target_;
    target_.clear();
    if (target.isEmpty()) return;
    std::optional<Answer> taken;
    {
        WaitCursor wait;
        show_status(str::kProgressSendingPois);
        exchange::OutgoingBlock memory;
        if (!memory.create(channel_, device::kOwnTitle,
                           device::encode_block(BlockKind::Drag, app::selected_records(app_)))) {
            // No DropOwn follows, so the target is told to drop its marker.
            exchange::send_request(target, Request{Message::Leave, {}}, exchange::kQuickAnswerMs);
            app_.ui().message(str::kMsgSendOutOfMemory, std::string(), true);
            return;
        }
        // The block stays alive in this scope for the whole wait, up to kReadAnswerMs; the wait
        // cursor ends with the scope, before any rows are deleted.
        taken = exchange::send_request(target, Request{Message::DropOwn, {}},
                                       exchange::kReadAnswerMs);
    }
    // Moved rows go only once the other window has them.
    if (move && taken && taken->value == 0) window_.run_command(cmd::kDeletePoi);
    window_.after_command();
}

bool run_exchange_command(ToolContext& context, int id) {
    // kAddRoute counts as handled even when no exchange exists, in which case nothing is sent.
    if (id != cmd::kAddRoute) return false;
    if (context.exchange) context.exchange->send_route();
    return true;
}

}  // namespace orv::gui

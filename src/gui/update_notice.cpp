/*
 * Runs the version check on a worker thread and shows a tray notice for a newer version. start()
 * launches the worker, which queues finished() onto this object's thread; finished() shows the
 * notice for a newer version, then emits checked(). The icon goes on a click, on the expiry timer
 * or in the destructor, which first sets the shared stop flag and joins the worker.
 */
#include "gui/update_notice.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "app/commands.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/help_links.h"
#include "gui/icons.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"

namespace orv::gui {

UpdateNotice::UpdateNotice(QWidget* window, std::function<void()> open_home,
                           std::function<void(long long)> remember)
    : QObject(window),
      window_(window),
      open_home_(std::move(open_home)),
      remember_(std::move(remember)),
      tray_available_(QSystemTrayIcon::isSystemTrayAvailable()) {}

UpdateNotice::~UpdateNotice() {
    // The flag is read by the request's cancelled callback and by the worker after the check, so a
    // check ending now queues nothing.
    stop_->store(true);
    if (worker_.joinable()) worker_.join();
    remove_icon();
}

void UpdateNotice::start(map::UpdateCheckRequest request) {
    // A second start() is ignored while the thread is joinable, even after it has finished, since
    // it is joined only in the destructor.
    if (worker_.joinable()) return;
    // Captures the shared flag rather than this, so the callback holds the flag on its own.
    request.cancelled = [stop = stop_] { return stop->load(); };
    worker_ = std::thread([this, request = std::move(request)] {
        const map::UpdateCheckResult result = map::check_for_update(request);
        if (stop_->load()) return;
        // Handed to this object's thread; dropped when the object goes first.
        QMetaObject::invokeMethod(
            this, [this, result, now = request.now] { finished(result, now); }, Qt::QueuedConnection);
    });
}

void UpdateNotice::finished(const map::UpdateCheckResult& result, long long now) {
    if (result.outcome == map::UpdateOutcome::Newer) show_notice(qs(result.text), now);
    Q_EMIT checked(static_cast<int>(result.outcome));
}

QString UpdateNotice::message_text(const QString& reply) {
    QString text = reply + qs(strings::text(str::kUpdateBalloonClick));
    if (text.size() > kMessageLimit) {
        int n = kMessageLimit;
        // Cutting inside a surrogate pair would leave half a character: with a pair at indices 254
        // and 255, the text keeps 254 characters.
        if (text.at(n - 1).isHighSurrogate()) --n;  // never half a character
        text.truncate(n);
    }
    return text;
}

bool UpdateNotice::show_notice(const QString& reply, long long now) {
    // Nothing is shown without a tray or while an icon is already up, so there is one notice at a
    // time.
    if (!tray_available_ || tray_) return false;
    shown_title_ = qs(strings::text(str::kUpdateBalloonTitle));
    shown_text_ = message_text(reply);
    tray_ = new QSystemTrayIcon(program_icon(), this);
    tray_->setToolTip(qs(strings::text(str::kProgramTitle)));
    connect(tray_, &QSystemTrayIcon::messageClicked, this, &UpdateNotice::clicked);
    // A click on the icon itself counts as a click on its message: some
    // desktops show the message as a notification that the icon outlives.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) clicked();
    });
    tray_->show();
    tray_->showMessage(shown_title_, shown_text_, QSystemTrayIcon::Information, message_ms_);
    // The timer is made once and restarted for each notice, so the icon goes after message_ms_
    // whatever the desktop does with the message.
    if (!expiry_) {
        expiry_ = new QTimer(this);
        expiry_->setSingleShot(true);
        connect(expiry_, &QTimer::timeout, this, &UpdateNotice::remove_icon);
    }
    expiry_->start(message_ms_);
    if (remember_) remember_(now);
    return true;
}

void UpdateNotice::clicked() {
    // A click after the icon has gone, by expiry or a second signal, does nothing.
    if (!tray_) return;
    remove_icon();
    if (open_home_) open_home_();
}

void UpdateNotice::remove_icon() {
    if (expiry_) expiry_->stop();
    if (QSystemTrayIcon* icon = tray_) {
        tray_ = nullptr;
        icon->hide();
        icon->deleteLater();  // may be in the middle of its own signal
    }
}

UpdateNotice* start_update_check(MainWindow& window, const std::string& own_version) {
    const std::filesystem::path& file = window.settings_file();
    base::IniStore store;
    if (!file.empty()) store.load_file(file);
    const app::LinkSettings links = app::read_links(store);
    if (!links.check_updates || !QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;

    map::UpdateCheckRequest request;
    request.url = map::version_file_url(links.update_host);
    request.own_version = own_version;
    request.user_agent = strings::text(str::kProgramTitle);
    request.now = map::notify_clock_now();
    request.last_notify = app::read_last_notify(store);
    request.ansi_code_page = window.app().settings().ansi_code_page;
    if (!map::check_due(request.now, request.last_notify)) return nullptr;

    MainWindow* w = &window;
    auto* notice = new UpdateNotice(
        w, [w] { w->run_command(app::cmd::kLinkProgramHome); },
        [file](long long now) {
            if (file.empty()) return;
            base::IniStore s;
            s.load_file(file);
            app::write_last_notify(s, now);
            s.save_file(file);
        });
    notice->start(std::move(request));
    return notice;
}

}  // namespace orv::gui

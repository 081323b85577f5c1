// The new-version notice: the check of map/update_check.h runs on a worker
// thread once per start; when the update host offers a newer version, an
// icon in the desktop's notification area (tray) shows a message whose
// click opens the program's home page. The icon goes when the message is
// clicked, when it times out and when the program ends. Where the desktop
// has no notification area nothing is shown and nothing is remembered, so
// the next start asks again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "map/update_check.h"

class QTimer;
class QWidget;

namespace orv::gui {

class MainWindow;

class UpdateNotice : public QObject {
    Q_OBJECT
  public:
    // The message stays this long (the desktop may shorten it).
    static constexpr int kMessageMs = 10000;
    // The message's title and text hold at most this many characters.
    static constexpr int kMessageLimit = 255;

    // open_home: run after a click on the message. remember: called with
    // the check's time once the notice was shown ([Profile] "Last Notify").
    UpdateNotice(QWidget* window, std::function<void()> open_home,
                 std::function<void(long long)> remember);
    // Stops a running check (waits for the worker, at most about a second)
    // and removes the icon.
    ~UpdateNotice() override;

    // Runs the check on a worker thread; the result arrives on this
    // object's thread. One check per object.
    void start(map::UpdateCheckRequest request);
    // Shows the notice for a reply that names a newer version; false when
    // the desktop has no notification area.
    bool show_notice(const QString& reply, long long now);
    // The message of a reply: the reply, then string 14482, cut to 255
    // characters.
    static QString message_text(const QString& reply);

    // The icon while it is shown; nullptr otherwise.
    QSystemTrayIcon* tray() const { return tray_; }
    // Whether the desktop has a notification area (tests may say so).
    void set_tray_available(bool available) { tray_available_ = available; }
    void set_message_ms(int ms) { message_ms_ = ms; }
    const QString& shown_title() const { return shown_title_; }
    const QString& shown_text() const { return shown_text_; }

  Q_SIGNALS:
    // The check ended with this outcome (after the notice, when one was shown).
    void checked(int outcome);  // a map::UpdateOutcome

  private:
    void finished(const map::UpdateCheckResult& result, long long now);
    void clicked();
    void remove_icon();

    QWidget* window_;
    std::function<void()> open_home_;
    std::function<void(long long)> remember_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<QSystemTrayIcon> tray_;
    QTimer* expiry_ = nullptr;
    bool tray_available_;
    int message_ms_ = kMessageMs;
    QString shown_title_, shown_text_;
};

// Starts the check for the window when [Links] "Check Updates" is on and
// the desktop has a notification area: the version file on the [Links]
// update host, the 7-day rule of [Profile] "Last Notify" in the window's
// settings file. The notice is a child of the window; a click on it runs
// command 1060. Returns the notice (nullptr when no check runs).
UpdateNotice* start_update_check(MainWindow& window, const std::string& own_version);

}  // namespace orv::gui

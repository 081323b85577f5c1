// Dialog 6013, Update Ephemeris (command 1047): finds the device drive and
// its GPS chip, downloads the current data, unpacks it into the device's
// "ephem" folder and stamps the files. A 500 ms timer runs the steps of
// device::EphemerisUpdate while the dialog is busy; failures are shown in
// its status line and leave it idle for Retry, Save with another chip or
// drive, or Close. Drives coming and going refill the drive list and, when
// the dialog is idle, retry.
#pragma once

#include <QDialog>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "device/ephemeris.h"
#include "gui/window_effects.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orv::gui {

class DriveWatch;
class StatusBar;

class EphemerisDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // `host`: where the data is downloaded from; `status`: the window's
    // status bar, whose progress bar shows while the dialog is busy (may be null).
    EphemerisDialog(const std::string& host, StatusBar* status, QWidget* parent);
    ~EphemerisDialog() override;

    const device::EphemerisUpdate& update() const { return *update_; }
    // The status line's text.
    QString status_text() const;
    // One step now, as the timer would run it (for the tests).
    void tick();
    // The volumes in the drive list.
    const std::vector<device::Volume>& volumes() const { return volumes_; }
    // How long the unpacked file is waited for (tests shorten it).
    void set_unpack_wait(std::chrono::milliseconds wait);
    DriveWatch* watch() const { return watch_; }

  public Q_SLOTS:
    void reject() override;

  private:
    void go_busy();
    void go_idle();
    void after_step(bool detecting);
    void fill_drives();
    void show_folder();
    void save_clicked();
    void retry_clicked();
    void drives_changed();
    bool downloading(std::uint64_t received);

    StatusBar* status_bar_;
    QTemporaryDir temp_;
    std::unique_ptr<device::EphemerisUpdate> update_;
    std::vector<device::Volume> volumes_;
    QLabel* status_;
    QGroupBox* chip_group_;
    QRadioButton* global_;
    QRadioButton* sirf_;
    QGroupBox* drive_group_;
    QComboBox* drives_;
    QLabel* folder_;
    QPushButton* save_;
    QPushButton* retry_;
    QPushButton* close_;
    QTimer* timer_;
    DriveWatch* watch_;
    bool in_step_ = false;
};

}  // namespace orv::gui

/*
 * Runs the Update Ephemeris dialog around a device::EphemerisUpdate that a timer steps forward.
 * The constructor gives the update two lambdas: one reads the dialog's volume list and the other
 * reports download progress. It then starts detection and goes busy. Each tick runs one step with
 * the timer stopped, and after_step shows the status text, takes over a detected chip and drive,
 * and then keeps ticking, finishes with a lone Close button, or goes idle on failure. Save and
 * Retry restart the update and go busy again, and a DriveWatch refills the drive list.
 */
#include "gui/ephemeris_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/dialog_texts.h"
#include "gui/drive_watch.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

namespace fs = std::filesystem;
using device::EphemerisChip;

namespace {
// Period of the step timer while busy; a step may take longer, since tick stops the timer until
// the step returns.
constexpr int kTickMs = 500;
}

EphemerisDialog::EphemerisDialog(const std::string& host, StatusBar* status, QWidget* parent)
    : Faded<QDialog>(parent), status_bar_(status) {
    setObjectName(QStringLiteral("ephemerisDialog"));
    setWindowTitle(qs(app::dialog_title(app::cmd::kUpdateEphemeris, strings::language())));

    device::EphemerisEnv env;
    env.host = host;
    env.user_agent = strings::text(str::kProgramTitle);
    // A folder of our own for the archive: no other user can put a file or
    // a link in its place.
    env.archive = fs::path(u8(temp_.path())) / strings::text(str::kEphemArchiveName);
    // The lambda reads volumes_ at each call, so the update sees a list refilled by fill_drives.
    // Both lambdas capture this; update_ is a member declared after temp_, so it is destroyed
    // before temp_ and before the dialog's other members.
    env.volumes = [this] { return volumes_; };
    // The update goes on while downloading returns true; see downloading for how that value
    // arises.
    env.downloading = [this](std::uint64_t received) { return downloading(received); };
    update_ = std::make_unique<device::EphemerisUpdate>(std::move(env));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);
    // One text line plus 10 pixels, so the sunken frame keeps its height while the status text is
    // empty.
    status_->setMinimumHeight(status_->fontMetrics().height() + 10);
    status_->setMinimumWidth(360);

    chip_group_ = new QGroupBox(in_language("晶片種類", "Chip type"), this);
    global_ = new QRadioButton(QStringLiteral("&Global Locate"), chip_group_);
    global_->setObjectName(QStringLiteral("globalLocate"));
    sirf_ = new QRadioButton(QStringLiteral("&SiRF Star"), chip_group_);
    sirf_->setObjectName(QStringLiteral("sirfStar"));
    auto* chips = new QHBoxLayout(chip_group_);
    chips->addWidget(global_);
    chips->addWidget(sirf_);
    chips->addStretch(1);

    drive_group_ = new QGroupBox(in_language("儲存到(&T)", "Save &to"), this);
    drives_ = new QComboBox(drive_group_);
    drives_->setObjectName(QStringLiteral("drives"));
    drives_->setMinimumContentsLength(16);
    drives_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    folder_ = new QLabel(drive_group_);
    folder_->setObjectName(QStringLiteral("folder"));
    auto* target = new QVBoxLayout(drive_group_);
    target->addWidget(drives_);
    target->addWidget(folder_);

    save_ = new QPushButton(in_language("儲存(&S)", "&Save"), this);
    save_->setObjectName(QStringLiteral("save"));
    retry_ = new QPushButton(in_language("重試(&R)", "&Retry"), this);
    retry_->setObjectName(QStringLiteral("retry"));
    close_ = new QPushButton(dialog_text(DialogText::Cancel), this);
    close_->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(retry_);
    buttons->addWidget(close_);

    auto* all = new QVBoxLayout(this);
    all->addWidget(status_);
    all->addWidget(chip_group_);
    all->addWidget(drive_group_);
    all->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &EphemerisDialog::tick);
    watch_ = new DriveWatch(this);
    connect(watch_, &DriveWatch::changed, this, &EphemerisDialog::drives_changed);
    connect(save_, &QPushButton::clicked, this, &EphemerisDialog::save_clicked);
    connect(retry_, &QPushButton::clicked, this, &EphemerisDialog::retry_clicked);
    connect(close_, &QPushButton::clicked, this, &EphemerisDialog::reject);
    // The folder label follows the chosen drive, and save_clicked later reads that label back as
    // the target path.
    connect(drives_, &QComboBox::currentIndexChanged, this, &EphemerisDialog::show_folder);

    // Opening: Global Locate, the drives, and detection.
    global_->setChecked(true);
    // The drive list and volumes_ are filled before detection starts, so the update's volumes
    // lambda already has the current volumes; go_busy then starts the timer whose first tick runs
    // detection.
    fill_drives();
    update_->detect();
    go_busy();
}

EphemerisDialog::~EphemerisDialog() {
    // The update is closed here as well as in reject, so a dialog destroyed without being rejected
    // still closes it.
    update_->close();
}

QString EphemerisDialog::status_text() const {
    return status_->text();
}

void EphemerisDialog::set_unpack_wait(std::chrono::milliseconds wait) {
    // The environment was moved into the update, so the change goes through env() to the update's
    // own copy.
    update_->env().unpack_wait = wait;
}

// The drive list: every volume, in the system's order; the list stays
// dropped down when it was.
void EphemerisDialog::fill_drives() {
    const bool dropped = drives_->view() && drives_->view()->isVisible();
    if (dropped) drives_->hidePopup();
    volumes_ = current_volumes();
    // The combo's signals are held while it is cleared and refilled, so show_folder does not run
    // once per item; it runs once, below.
    const QSignalBlocker block(drives_);
    drives_->clear();
    for (const device::Volume& v : volumes_) drives_->addItem(QDir::toNativeSeparators(qs(v.root.string())));
    // With no volumes nothing is selected, and show_folder then clears the folder label.
    drives_->setCurrentIndex(volumes_.empty() ? -1 : 0);
    show_folder();
    if (dropped) drives_->showPopup();
}

void EphemerisDialog::show_folder() {
    const int i = drives_->currentIndex();
    if (i < 0 || i >= static_cast<int>(volumes_.size())) {
        folder_->clear();
        return;
    }
    folder_->setText(QDir::toNativeSeparators(
        qs(device::ephemeris_folder(volumes_[static_cast<std::size_t>(i)].root).string())));
}

void EphemerisDialog::go_busy() {
    timer_->start();
    if (status_bar_) status_bar_->show_marquee(tr_id(str::kProgressUpdatingEphemerisEsc));
    // Close is disabled as well, so nothing can start a second save or retry while a step runs.
    for (QWidget* w : std::initializer_list<QWidget*>{chip_group_, global_, sirf_, drive_group_, drives_,
                                                     folder_, save_, retry_, close_})
        w->setEnabled(false);
}

void EphemerisDialog::go_idle() {
    timer_->stop();
    if (status_bar_) status_bar_->end_progress();
    for (QWidget* w : std::initializer_list<QWidget*>{chip_group_, global_, sirf_, retry_, close_})
        w->setEnabled(true);
    // Without a listed drive there is no folder to save to, so the drive controls and Save stay
    // disabled.
    const bool any = drives_->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{drive_group_, drives_, folder_, save_})
        w->setEnabled(any);
}

void EphemerisDialog::tick() {
    // The download pumps events during update_->tick(), so a timeout or a direct tick() call could
    // otherwise start a second step inside the first; in_step_ turns those away.
    if (in_step_ || !update_->busy()) return;
    in_step_ = true;
    // The timer waits while a step runs: the download handles events.
    timer_->stop();
    // The step is read before tick advances it, so that after_step knows whether this tick ran
    // detection.
    const bool detecting = update_->step() == device::EphemerisStep::Detect;
    {
        LongOperation operation;
        update_->tick();
    }
    in_step_ = false;
    after_step(detecting);
}

void EphemerisDialog::after_step(bool detecting) {
    const device::EphemerisUpdate& u = *update_;
    if (u.cancelled()) {
        // Esc during the download: closed without a message.
        reject();
        return;
    }
    const std::string arg = u.status_arg();
    // A status id of 0 means no message and empties the line; a non-empty argument is formatted
    // into the message.
    status_->setText(u.status_id() == 0 ? QString()
                                        : qs(arg.empty() ? strings::text(u.status_id())
                                                         : strings::format(u.status_id(), {arg})));
    // Detection found the device: its chip and drive are shown.
    if (detecting && u.detected_volume() && u.step() == device::EphemerisStep::Download) {
        (u.chip() == EphemerisChip::GlobalLocate ? global_ : sirf_)->setChecked(true);
        const int i = static_cast<int>(*u.detected_volume());
        // The detected index is applied only if the combo has that many rows.
        if (i < drives_->count()) drives_->setCurrentIndex(i);
        // This is set after the index, so it replaces the text that show_folder wrote when the
        // index changed.
        folder_->setText(QDir::toNativeSeparators(qs(u.folder().string())));
    }
    // Finished: the timer stops and only Close, relabelled, is enabled; the other controls stay as
    // go_busy left them.
    if (u.finished()) {
        timer_->stop();
        if (status_bar_) status_bar_->end_progress();
        close_->setText(tr_id(str::kButtonClose));
        close_->setEnabled(true);
        close_->setFocus();
    } else if (u.failed()) {
        // On failure go_idle enables Retry, the chips and Close, and Save as well when a drive is
        // listed.
        go_idle();
    } else if (u.busy()) {
        // The timer was stopped in tick, so it is restarted for the next step.
        timer_->start();
    }
}

// Every piece of the download: the count in the status line, and Esc stops it.
bool EphemerisDialog::downloading(std::uint64_t received) {
    status_->setText(qs(strings::format(str::kEphemDownloading, {std::to_string(received)})));
    // pump(true) handles pending events during the download; the update continues only while pump
    // returns false.
    return !pump(true);
}

void EphemerisDialog::save_clicked() {
    // The chip comes from the radio buttons and the folder from the label, converted back from
    // native separators, so a chip or drive other than the detected one can be saved to.
    update_->save(sirf_->isChecked() ? EphemerisChip::SirfStar : EphemerisChip::GlobalLocate,
                  fs::path(u8(QDir::fromNativeSeparators(folder_->text()))));
    go_busy();
}

void EphemerisDialog::retry_clicked() {
    update_->retry();
    go_busy();
}

void EphemerisDialog::drives_changed() {
    fill_drives();
    // Retry is enabled only while idle, so a drive change never retries during a step or after the
    // update has finished.
    if (retry_->isEnabled()) retry_->click();
}

void EphemerisDialog::reject() {
    // The timer is stopped and the update closed before the base class hides the dialog;
    // after_step also comes here when the download was cancelled.
    timer_->stop();
    if (status_bar_) status_bar_->end_progress();
    update_->close();
    Faded<QDialog>::reject();
}

}  // namespace orv::gui

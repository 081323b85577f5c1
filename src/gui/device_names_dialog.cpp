/*
 * Provides two name tools. Dialog 6004 converts a name live between the device's form and an
 * ordinary file name, each box rewriting the other through device::encode_device_name and
 * decode_device_name. Command 1011 shows RenameFolderDialog to pick a folder and a direction, and
 * remembers both for the rest of the process in a static LastRename. It then renames the folder's
 * entries through device::rename_folder_entries under a LongOperation, with progress shown in the
 * status bar, and reports the result message. The dialog is destroyed before the renaming starts.
 */
#include "gui/device_names_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "device/rename_folder.h"
#include "gui/dialog_texts.h"
#include "gui/folder_tree.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

namespace {
// The boxes of dialog 6004 hold what the program's name buffers hold.
constexpr int kMaxNameLength = 259;

// Converts through UTF-16 so that both directions use the device library's text functions.
QString encoded(const QString& text) {
    return qs(device::encode_device_name(u16(text)));
}
QString decoded(const QString& text) {
    return qs(device::decode_device_name(u16(text)));
}
}  // namespace

// ---- dialog 6004 ----

NameLookupDialog::NameLookupDialog(QWidget* parent) : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("nameLookupDialog"));
    setWindowTitle(in_language("查詢檔案名稱", "Look Up a File Name"));
    auto* device_label = new QLabel(in_language("TomTom 名稱(&T)", "&TomTom name"), this);
    device_name_ = new QLineEdit(this);
    device_name_->setObjectName(QStringLiteral("deviceName"));
    // The box cuts off input beyond this length.
    device_name_->setMaxLength(kMaxNameLength);
    device_label->setBuddy(device_name_);
    auto* file_label = new QLabel(in_language("Windows 檔名(&W)", "&Windows file name"), this);
    file_name_ = new QLineEdit(this);
    file_name_->setObjectName(QStringLiteral("fileName"));
    file_name_->setMaxLength(kMaxNameLength);
    file_label->setBuddy(file_name_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(in_language("關閉", "Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    // Not auto-default, so taking focus does not make it the dialog's default button.
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(device_label);
    all->addWidget(device_name_);
    all->addSpacing(6);
    all->addWidget(file_label);
    all->addWidget(file_name_);
    all->addSpacing(6);
    all->addWidget(buttons);
    setMinimumWidth(420);

    // textEdited comes from the user's typing only, so the box the program
    // rewrites does not answer back.
    connect(device_name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { file_name_->setText(encoded(text)); });
    connect(file_name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { device_name_->setText(decoded(text)); });
}

void run_name_lookup(QWidget* parent) {
    NameLookupDialog dlg(parent);
    // The result is ignored, since the dialog only shows conversions.
    exec_modal(dlg);
}

// ---- command 1011 ----

namespace {
// Remembered while the program runs; the first time, names are converted to
// the device's form.
struct LastRename {
    QString folder;
    bool to_device = true;
};
// A function-local static, so there is one instance for the process, made on first use.
LastRename& last_rename() {
    static LastRename last;
    return last;
}
}  // namespace

RenameFolderDialog::RenameFolderDialog(QWidget* parent) : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("renameFolderDialog"));
    setWindowTitle(tr_id(str::kTitleConvertFolder));
    auto* prompt = new QLabel(tr_id(str::kLabelConvertFolder), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    prompt->setBuddy(folder_);

    // tree is used both for the layout and by follower_ below.
    const FolderTree tree = make_folder_tree(this);
    tree_ = tree.view;

    auto* direction = new QLabel(in_language("轉換為:", "Convert to:"), this);
    to_device_ = new QRadioButton(in_language("TomTom 字元碼", "TomTom character code"), this);
    to_device_->setObjectName(QStringLiteral("toDevice"));
    to_readable_ = new QRadioButton(in_language("Windows 字元碼", "Windows character code"), this);
    to_readable_->setObjectName(QStringLiteral("toReadable"));
    // Any remembered direction replaces this later through set_to_device.
    to_device_->setChecked(true);

    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok_);

    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(prompt);
    folder_row->addWidget(folder_, 1);
    auto* radios = new QHBoxLayout;
    radios->addWidget(direction);
    radios->addWidget(to_device_);
    radios->addWidget(to_readable_);
    radios->addStretch(1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(folder_row);
    all->addWidget(tree_, 1);
    all->addLayout(radios);
    all->addWidget(buttons);

    follower_ = new FolderFollower(folder_, tree, this);
    // OK wants an existing folder.
    const auto update_ok = [this] {
        const QString path = folder();
        // OK is disabled when the path is empty or does not exist.
        ok_->setEnabled(!path.isEmpty() && QDir(path).exists());
    };
    connect(folder_, &QLineEdit::textChanged, this, update_ok);
    // Called once here so that OK starts disabled for an empty box.
    update_ok();
    resize(520, 520);
}

// Reads through follower_ instead of folder_ directly.
QString RenameFolderDialog::folder() const {
    return follower_->folder();
}
void RenameFolderDialog::set_folder(const QString& folder) {
    follower_->set_folder(folder);
}
bool RenameFolderDialog::to_device() const {
    return to_device_->isChecked();
}
void RenameFolderDialog::set_to_device(bool to_device) {
    (to_device ? to_device_ : to_readable_)->setChecked(true);
}

void RenameFolderDialog::showEvent(QShowEvent* event) {
    Faded<QDialog>::showEvent(event);
    // Notifies follower_ only after the base class has handled the show.
    follower_->shown();
}

void run_rename_folder(QWidget* parent, StatusBar* status) {
    LastRename& last = last_rename();
    QString folder;
    bool to_device = true;
    {
        // Scoped so that the dialog is gone before the renaming runs.
        RenameFolderDialog dlg(parent);
        if (!last.folder.isEmpty()) dlg.set_folder(last.folder);
        dlg.set_to_device(last.to_device);
        // Cancel returns before last is changed, so only accepted choices are remembered.
        if (exec_modal(dlg) != QDialog::Accepted) return;
        folder = last.folder = dlg.folder();
        to_device = last.to_device = dlg.to_device();
    }
    device::RenameResult r;
    {
        // busy lives only for this block, so it ends before the result message is shown.
        LongOperation busy;
        if (status) status->set_text(tr_id(str::kProgressConvertingNames));
        // Shows each entry's running count and old name. A null status makes it a no-op, and
        // repaint draws the text at once instead of waiting for the event loop.
        const auto status_text = [status](int count, const std::string& old_name) {
            if (!status) return;
            status->set_text(qs(strings::format(str::kProgressConvertingNamesCount,
                                                {std::to_string(count), old_name})));
            status->repaint();
        };
        r = device::rename_folder_entries(
            std::filesystem::path(u8(folder)),
            to_device ? device::NameDirection::ToDevice : device::NameDirection::ToOrdinary,
            [] { return pump(true); }, status_text);
    }
    std::vector<std::string> args;
    // Only the names-converted message gets the count, and only the conflict and cannot-rename
    // messages get the name; all others get no arguments.
    if (r.message == str::kMsgNamesConverted) args.push_back(std::to_string(r.count));
    if (r.message == str::kMsgNameConflict || r.message == str::kMsgCannotRename) args.push_back(r.name);
    show_message(parent, r.message, args, PromptIcon::Information);
}

}  // namespace orv::gui

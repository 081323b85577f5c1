#include "gui/folder_convert_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/folder_convert.h"
#include "gui/dialog_texts.h"
#include "gui/gui_ui.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

namespace {
// The choice is remembered while the program runs; the first time, files
// are converted to OV2 and the list stands on its first target.
struct LastChoice {
    QString folder;
    bool to_ov2 = true;
    int target = 0;
};
LastChoice& last_choice() {
    static LastChoice choice;
    return choice;
}
}  // namespace

FolderConvertDialog::FolderConvertDialog(QWidget* parent) : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("folderConvertDialog"));
    setWindowTitle(tr_id(str::kTitleConvertFolder));

    auto* prompt = new QLabel(tr_id(str::kLabelConvertFolder), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setMinimumWidth(360);
    prompt->setBuddy(folder_);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setAutoDefault(false);

    to_ov2_ = new QRadioButton(tr_id(str::kRadioConvertToOv2), this);
    to_ov2_->setObjectName(QStringLiteral("toOv2"));
    from_ov2_ = new QRadioButton(tr_id(str::kRadioConvertTo), this);
    from_ov2_->setObjectName(QStringLiteral("fromOv2"));
    targets_ = new QComboBox(this);
    targets_->setObjectName(QStringLiteral("targets"));
    for (int i = 0; i < 14; ++i) targets_->addItem(tr_id(formats::conversion_target_string(i)));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(dialog_text(DialogText::Cancel), QDialogButtonBox::RejectRole);

    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_, 1);
    folder_row->addWidget(browse_);
    auto* direction = new QGridLayout;
    direction->addWidget(to_ov2_, 0, 0, 1, 2);
    direction->addWidget(from_ov2_, 1, 0);
    direction->addWidget(targets_, 1, 1);
    direction->setColumnStretch(2, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(prompt);
    all->addLayout(folder_row);
    all->addSpacing(8);
    all->addLayout(direction);
    all->addStretch(1);
    all->addWidget(buttons);

    connect(browse_, &QPushButton::clicked, this, &FolderConvertDialog::browse);
    connect(folder_, &QLineEdit::textChanged, this, &FolderConvertDialog::update_controls);
    connect(to_ov2_, &QRadioButton::toggled, this, &FolderConvertDialog::update_controls);
    // Choosing "convert to" takes the user to the list of targets.
    connect(from_ov2_, &QRadioButton::clicked, this, [this] {
        targets_->setFocus();
        targets_->showPopup();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    to_ov2_->setChecked(true);
    update_controls();
}

QString FolderConvertDialog::folder() const {
    return folder_->text().trimmed();
}
bool FolderConvertDialog::to_ov2() const {
    return to_ov2_->isChecked();
}
int FolderConvertDialog::target() const {
    return targets_->currentIndex();
}

void FolderConvertDialog::set_folder(const QString& folder) {
    folder_->setText(QDir::toNativeSeparators(folder));
}
void FolderConvertDialog::set_to_ov2(bool to_ov2) {
    (to_ov2 ? to_ov2_ : from_ov2_)->setChecked(true);
}
void FolderConvertDialog::set_target(int position) {
    if (position >= 0 && position < targets_->count()) targets_->setCurrentIndex(position);
}

void FolderConvertDialog::browse() {
    FolderDialogRequest req;
    req.title_id = str::kTitleConvertFolder;
    req.directory = folder();
    if (const auto chosen = choose_folder(this, req)) set_folder(*chosen);
}

void FolderConvertDialog::update_controls() {
    targets_->setEnabled(!to_ov2());
    ok_->setEnabled(!folder().isEmpty() && QDir(folder()).exists());
}

namespace {
// The summary: the count, then one line for each file skipped or not
// converted, with its name and the reason.
QString summary_text(const formats::FolderConversionResult& r) {
    QString text = qs(strings::format(r.message, {r.argument}));
    QStringList lines;
    for (const formats::FolderFileResult& f : r.files) {
        if (f.outcome == formats::FileOutcome::Converted) continue;
        QString why = qs(strings::format(f.message, f.args));
        why = why.section(QLatin1Char('\n'), 0, 0);
        // A reason that names the file already (two inputs, one output)
        // stands alone.
        lines << (why.contains(qs(f.name)) ? why : qs(f.name) + QStringLiteral(": ") + why);
    }
    if (!lines.isEmpty()) text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    return text;
}
}  // namespace

void run_folder_conversion(QWidget* parent, GuiUi& ui, StatusBar* status,
                           const formats::FormatOptions& options) {
    LastChoice& last = last_choice();
    QString folder;
    formats::FolderConversion how;
    how.options = options;
    {
        FolderConvertDialog dlg(parent);
        dlg.set_folder(last.folder);
        dlg.set_to_ov2(last.to_ov2);
        dlg.set_target(last.target);
        ModalScope modal;
        if (dlg.exec() != QDialog::Accepted) return;
        last.folder = dlg.folder();
        last.to_ov2 = dlg.to_ov2();
        last.target = dlg.target();
        folder = dlg.folder();
        how.to_ov2 = dlg.to_ov2();
        how.target_position = dlg.target();
    }
    formats::FolderConversionResult r;
    {
        LongOperation busy;
        r = formats::convert_folder(std::filesystem::path(u8(folder)), how, ui);
    }
    if (status) status->end_progress();
    Prompt p;
    p.string_id = r.message;
    if (r.message == str::kMsgFilesConverted) {
        p.text = summary_text(r);
        p.icon = PromptIcon::Information;
    } else {
        p.text = qs(strings::format(r.message, std::vector<std::string>{}));
        p.icon = PromptIcon::Warning;
    }
    ask(parent, p);
}

}  // namespace orv::gui

/*
 * Lets the user pick a folder and a direction, converts the folder's files through
 * formats::convert_folder, and shows one summary prompt. run_folder_conversion seeds the dialog
 * from a LastChoice kept while the program runs, stores an accepted choice back, and destroys the
 * dialog before converting. A FolderFollower ties the folder edit to the tree. update_controls
 * keeps the target list and OK in step with the direction and with whether the folder exists. The
 * result's message picks the prompt: files-converted gets the per-file lines, and any other
 * message is shown as a warning.
 */
#include "gui/folder_convert_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/folder_convert.h"
#include "gui/dialog_texts.h"
#include "gui/folder_tree.h"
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
// The function-local static is built on the first call and then shared by every dialog opened
// during the run.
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
    prompt->setBuddy(folder_);

    const FolderTree tree = make_folder_tree(this);
    tree_ = tree.view;
    tree_->setMinimumSize(500, 340);

    to_ov2_ = new QRadioButton(tr_id(str::kRadioConvertToOv2), this);
    to_ov2_->setObjectName(QStringLiteral("toOv2"));
    from_ov2_ = new QRadioButton(tr_id(str::kRadioConvertTo), this);
    from_ov2_->setObjectName(QStringLiteral("fromOv2"));
    targets_ = new QComboBox(this);
    targets_->setObjectName(QStringLiteral("targets"));
    // Fourteen targets, positions 0 to 13; set_target checks a position against this count.
    for (int i = 0; i < 14; ++i) targets_->addItem(tr_id(formats::conversion_target_string(i)));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(dialog_text(DialogText::Cancel), QDialogButtonBox::RejectRole);

    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(prompt);
    folder_row->addWidget(folder_, 1);
    auto* direction = new QGridLayout;
    direction->addWidget(to_ov2_, 0, 0, 1, 2);
    direction->addWidget(from_ov2_, 1, 0);
    direction->addWidget(targets_, 1, 1);
    direction->setColumnStretch(2, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(folder_row);
    all->addWidget(tree_, 1);
    all->addSpacing(4);
    all->addLayout(direction);
    all->addWidget(buttons);

    // folder() and tree_folder() read through the follower rather than the edit.
    follower_ = new FolderFollower(folder_, tree, this);
    connect(folder_, &QLineEdit::textChanged, this, &FolderConvertDialog::update_controls);
    connect(to_ov2_, &QRadioButton::toggled, this, &FolderConvertDialog::update_controls);
    // Choosing "convert to" takes the user to the list of targets.
    connect(from_ov2_, &QRadioButton::clicked, this, [this] {
        targets_->setFocus();
        targets_->showPopup();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // This is the default before run_folder_conversion applies the last choice.
    to_ov2_->setChecked(true);
    update_controls();
    resize(520, 520);
}

QString FolderConvertDialog::folder() const {
    return follower_->folder();
}
bool FolderConvertDialog::to_ov2() const {
    return to_ov2_->isChecked();
}
int FolderConvertDialog::target() const {
    return targets_->currentIndex();
}
QString FolderConvertDialog::tree_folder() const {
    return follower_->tree_folder();
}

void FolderConvertDialog::set_folder(const QString& folder) {
    follower_->set_folder(folder);
}
void FolderConvertDialog::set_to_ov2(bool to_ov2) {
    (to_ov2 ? to_ov2_ : from_ov2_)->setChecked(true);
}
void FolderConvertDialog::set_target(int position) {
    // A position outside the list is ignored, and the current target stays.
    if (position >= 0 && position < targets_->count()) targets_->setCurrentIndex(position);
}

void FolderConvertDialog::showEvent(QShowEvent* event) {
    Faded<QDialog>::showEvent(event);
    follower_->shown();
}

void FolderConvertDialog::update_controls() {
    targets_->setEnabled(!to_ov2());
    // A QDir on an empty path refers to the current directory, which exists, so the empty check
    // must come first.
    ok_->setEnabled(!folder().isEmpty() && QDir(folder()).exists());
}

namespace {
// The first line of a message (its file name, after an empty line, is
// left out: the line names the file itself).
QString first_line(int id, const std::vector<std::string>& args) {
    // section(..., 0, 0) keeps the text before the first newline, or the whole text when there is
    // none.
    return qs(strings::format(id, args)).section(QLatin1Char('\n'), 0, 0);
}

// One file's lines of the summary: why it was skipped or not converted, or,
// for a converted file, its POIs without a name (skipped), with characters
// written as "?" and left out, as the editor reports them for one file.
void add_file_lines(const formats::FolderFileResult& f, QStringList& lines) {
    const QString name = qs(f.name);
    if (f.outcome != formats::FileOutcome::Converted) {
        const QString why = first_line(f.message, f.args);
        // A reason that names the file already (two inputs, one output)
        // stands alone.
        lines << (why.contains(name) ? why : name + QStringLiteral(": ") + why);
        return;
    }
    const struct {
        std::uint64_t count;
        int id;
    } counts[] = {{f.nameless, str::kMsgNamelessSkipped},
                  {f.left_out, str::kMsgLeftOutNoCoordinates},
                  {f.replaced, str::kMsgCharactersReplaced}};
    // A zero count adds no line, so a converted file with all three counts zero adds nothing.
    for (const auto& c : counts) {
        if (c.count > 0)
            lines << name + QStringLiteral(": ") + first_line(c.id, {std::to_string(c.count), f.name});
    }
}

// The summary: the count, then the lines of the files (see above).
QString summary_text(const formats::FolderConversionResult& r) {
    // The result's message is formatted with its single argument.
    QString text = qs(strings::format(r.message, {r.argument}));
    QStringList lines;
    for (const formats::FolderFileResult& f : r.files) add_file_lines(f, lines);
    // The file lines follow a blank line, added only when there are any.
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
        if (exec_modal(dlg) != QDialog::Accepted) return;
        // The last choice is updated only when OK was pressed.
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
    // The conversion's progress is ended before the prompt appears.
    if (status) status->end_progress();
    Prompt p;
    p.string_id = r.message;
    if (r.message == str::kMsgFilesConverted) {
        p.text = summary_text(r);
        p.icon = PromptIcon::Information;
    } else {
        // Any other message is formatted without arguments and shown as a warning.
        p.text = qs(strings::format(r.message, std::vector<std::string>{}));
        p.icon = PromptIcon::Warning;
    }
    ask(parent, p);
}

}  // namespace orv::gui

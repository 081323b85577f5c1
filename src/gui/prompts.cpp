/*
 * Shows the program's modal questions and its file and folder choosers. ask is the single path for
 * prompts: it raises the modal depth while it runs and gives the prompt to the prompt hook when
 * one is set. Otherwise it chooses the duplicate dialog, the overwrite dialog or a message box by
 * the prompt's buttons. show_message, ask_duplicate and ask_overwrite only fill in a Prompt and
 * call ask. choose_file and choose_folder follow the same pattern with their own hooks, which the
 * set_ functions replace; a hook that tests false brings back the real dialogs.
 */
#include "gui/prompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/strings.h"
#include "gui/dialog_texts.h"
#include "gui/qt_text.h"
#include "gui/window_effects.h"

namespace orv::gui {

namespace {
// Each hook is a function-local static, created on first use and shared by every caller.
PromptHook& prompt_hook() {
    static PromptHook hook;
    return hook;
}
FileDialogHook& file_hook() {
    static FileDialogHook hook;
    return hook;
}
FolderDialogHook& folder_hook() {
    static FolderDialogHook hook;
    return hook;
}
// The number of ModalScope objects currently alive; modal_depth reports it.
int g_modal_depth = 0;

// The texts of the same-file-name dialog, in the language of the strings.
QString overwrite_text(int which) {
    // Index 0 is the title, 1 the heading line and 2 and 3 the two all-answer button labels; there
    // is no range check, so which must be 0..3.
    static const char* const zh[] = {"檔案名稱相同", "檔案的名稱已經存在", "全部皆是(&A)",
                                     "全部皆否(&O)"};
    static const char* const en[] = {"Same File Name", "The file name already exists",
                                     "Yes to &All", "N&o to All"};
    return in_language(zh[which], en[which]);
}

QMessageBox::Icon box_icon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::Information:
            break;
    }
    // Information, and any value the switch does not name, falls through to the information icon.
    return QMessageBox::Information;
}

PromptAnswer run_message_box(QWidget* parent, const Prompt& p) {
    // NoButton starts the box empty, so that only the buttons added below by role appear.
    Faded<QMessageBox> box(box_icon(p.icon), program_title(), p.text, QMessageBox::NoButton,
                           parent);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (p.buttons) {
        case PromptButtons::Ok:
            ok = box.addButton(dialog_text(DialogText::Ok), QMessageBox::AcceptRole);
            // With only OK, Esc also answers OK.
            box.setEscapeButton(ok);
            break;
        case PromptButtons::OkCancel:
            ok = box.addButton(dialog_text(DialogText::Ok), QMessageBox::AcceptRole);
            cancel = box.addButton(dialog_text(DialogText::Cancel), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            break;
        case PromptButtons::YesNoCancel:
        case PromptButtons::Duplicate:
        case PromptButtons::Overwrite:  // shown by its own dialog; here only its three main answers
            yes = box.addButton(dialog_text(DialogText::Yes), QMessageBox::YesRole);
            no = box.addButton(dialog_text(DialogText::No), QMessageBox::NoRole);
            cancel = box.addButton(dialog_text(DialogText::Cancel), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            break;
    }
    // A default answer that has no button in this set leaves Qt's own default. For example, Yes
    // asked with OkCancel sets nothing.
    switch (p.default_answer) {
        case PromptAnswer::Ok:
            if (ok) box.setDefaultButton(ok);
            break;
        case PromptAnswer::Cancel:
            if (cancel) box.setDefaultButton(cancel);
            break;
        case PromptAnswer::Yes:
            if (yes) box.setDefaultButton(yes);
            break;
        case PromptAnswer::No:
            if (no) box.setDefaultButton(no);
            break;
        default:
            break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Each test also requires the button to exist. Without that, a box closed with no click
    // (clickedButton null) would match a button that was never created.
    if (clicked == ok && ok) return PromptAnswer::Ok;
    if (clicked == yes && yes) return PromptAnswer::Yes;
    if (clicked == no && no) return PromptAnswer::No;
    // For a box closed any other way, an OK-only box answers Ok and every other set answers
    // Cancel.
    return ok && !cancel ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

// Dialog 6000: the name of a POI that exists already, and four answers.
PromptAnswer run_duplicate_dialog(QWidget* parent, const Prompt& p) {
    Faded<QDialog> dlg(parent);
    dlg.setWindowTitle(dialog_text(DialogText::DuplicateCaption));
    auto* icon = new QLabel(&dlg);
    const int size = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dlg);
    icon->setPixmap(dlg.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    auto* exists = new QLabel(dialog_text(DialogText::DuplicateExists), &dlg);
    auto* name = new QLabel(p.text, &dlg);
    // Plain text keeps a POI name from being read as rich-text markup.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* question = new QLabel(dialog_text(DialogText::DuplicateQuestion), &dlg);

    PromptAnswer answer = PromptAnswer::KeepAll;  // the cancel button
    auto* keep_all = new QPushButton(dialog_text(DialogText::DuplicateKeepAll), &dlg);
    auto* drop = new QPushButton(dialog_text(DialogText::DuplicateDrop), &dlg);
    auto* drop_all = new QPushButton(dialog_text(DialogText::DuplicateDropAll), &dlg);
    auto* keep = new QPushButton(dialog_text(DialogText::DuplicateKeep), &dlg);
    // Enter answers Keep, matching the prompt's default answer set by ask_duplicate.
    keep->setDefault(true);
    auto bind = [&](QPushButton* b, PromptAnswer a) {
        // The lambda captures answer and dlg by reference; both outlive it because exec returns
        // before this function does.
        QObject::connect(b, &QPushButton::clicked, &dlg, [&answer, &dlg, a] {
            answer = a;
            dlg.accept();
        });
    };
    bind(keep_all, PromptAnswer::KeepAll);
    bind(drop, PromptAnswer::Drop);
    bind(drop_all, PromptAnswer::DropAll);
    bind(keep, PromptAnswer::Keep);

    auto* text = new QVBoxLayout;
    text->addWidget(exists);
    text->addWidget(name);
    text->addSpacing(6);
    text->addWidget(question);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(keep);
    buttons->addWidget(drop);
    buttons->addWidget(drop_all);
    buttons->addWidget(keep_all);
    auto* all = new QVBoxLayout(&dlg);
    all->addLayout(top);
    all->addLayout(buttons);
    // Esc or closing the window rejects, which answers KeepAll, as that button does.
    if (dlg.exec() != QDialog::Accepted) return PromptAnswer::KeepAll;
    return answer;
}

// Dialog 6005: an output file exists already; overwrite it? Five answers,
// Esc and closing the window cancel.
PromptAnswer run_overwrite_dialog(QWidget* parent, const Prompt& p) {
    Faded<QDialog> dlg(parent);
    dlg.setObjectName(QStringLiteral("overwriteDialog"));
    dlg.setWindowTitle(overwrite_text(0));
    auto* icon = new QLabel(&dlg);
    const int size = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dlg);
    icon->setPixmap(dlg.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    auto* text = new QLabel(overwrite_text(1) + QStringLiteral("\n\n") + p.text, &dlg);
    // Plain text keeps the path from being read as markup.
    text->setTextFormat(Qt::PlainText);
    PromptAnswer answer = PromptAnswer::Cancel;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button stores its answer and accepts the dialog; the button is returned so that Yes can
    // be made the default.
    auto add = [&](const QString& label, PromptAnswer a) {
        auto* b = new QPushButton(label, &dlg);
        QObject::connect(b, &QPushButton::clicked, &dlg, [&answer, &dlg, a] {
            answer = a;
            dlg.accept();
        });
        buttons->addWidget(b);
        return b;
    };
    add(dialog_text(DialogText::Yes), PromptAnswer::Yes)->setDefault(true);
    add(overwrite_text(2), PromptAnswer::YesAll);
    add(dialog_text(DialogText::No), PromptAnswer::No);
    add(overwrite_text(3), PromptAnswer::NoAll);
    add(dialog_text(DialogText::Cancel), PromptAnswer::Cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* all = new QVBoxLayout(&dlg);
    all->addLayout(top);
    all->addLayout(buttons);
    // Rejecting the dialog with Esc or by closing the window answers Cancel.
    if (dlg.exec() != QDialog::Accepted) return PromptAnswer::Cancel;
    return answer;
}
}  // namespace

void set_prompt_hook(PromptHook hook) {
    prompt_hook() = std::move(hook);
}
void set_file_dialog_hook(FileDialogHook hook) {
    file_hook() = std::move(hook);
}

int modal_depth() {
    return g_modal_depth;
}
// ModalScope counts by construction and destruction, so the depth falls back even when the wrapped
// call leaves early.
ModalScope::ModalScope() {
    ++g_modal_depth;
}
ModalScope::~ModalScope() {
    --g_modal_depth;
}

int exec_modal(QDialog& dialog) {
    const ModalScope modal;
    // The scope lives across exec, so modal_depth includes this dialog while it runs.
    return dialog.exec();
}

PromptAnswer ask(QWidget* parent, const Prompt& prompt) {
    ModalScope modal;
    // A set hook answers in place of any dialog, still inside the modal scope.
    if (prompt_hook()) return prompt_hook()(prompt);
    if (prompt.buttons == PromptButtons::Duplicate) return run_duplicate_dialog(parent, prompt);
    if (prompt.buttons == PromptButtons::Overwrite) return run_overwrite_dialog(parent, prompt);
    return run_message_box(parent, prompt);
}

PromptAnswer show_message(QWidget* parent, int string_id, const QString& arg, PromptIcon icon,
                          PromptButtons buttons, PromptAnswer default_answer) {
    // The single argument becomes a one-element list of std::string for the formatting overload.
    return show_message(parent, string_id, std::vector<std::string>{arg.toStdString()}, icon,
                        buttons, default_answer);
}

PromptAnswer show_message(QWidget* parent, int string_id, const std::vector<std::string>& args,
                          PromptIcon icon, PromptButtons buttons, PromptAnswer default_answer) {
    Prompt p;
    p.string_id = string_id;
    p.text = qs(strings::format(string_id, args));
    p.icon = icon;
    p.buttons = buttons;
    p.default_answer = default_answer;
    return ask(parent, p);
}

PromptAnswer ask_duplicate(QWidget* parent, const QString& name) {
    Prompt p;
    // String id 0: the text is the POI name itself, shown in bold by the duplicate dialog, not a
    // formatted message.
    p.string_id = 0;
    p.text = name;
    p.icon = PromptIcon::Question;
    p.buttons = PromptButtons::Duplicate;
    p.default_answer = PromptAnswer::Keep;
    return ask(parent, p);
}

PromptAnswer ask_overwrite(QWidget* parent, const QString& path) {
    Prompt p;
    // The message is formatted with the path as its only argument, and Yes is the default answer.
    p.string_id = str::kMsgOverwriteFiles;
    p.text = qs(strings::format(str::kMsgOverwriteFiles, {path.toStdString()}));
    p.icon = PromptIcon::Question;
    p.buttons = PromptButtons::Overwrite;
    p.default_answer = PromptAnswer::Yes;
    return ask(parent, p);
}

void set_folder_dialog_hook(FolderDialogHook hook) {
    folder_hook() = std::move(hook);
}

std::optional<QString> choose_folder(QWidget* parent, const FolderDialogRequest& request) {
    ModalScope modal;
    if (folder_hook()) return folder_hook()(request);
    const QString dir =
        QFileDialog::getExistingDirectory(parent, tr_id(request.title_id), request.directory);
    // An empty path means the chooser was cancelled.
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

std::optional<FileDialogResult> choose_file(QWidget* parent, const FileDialogRequest& request) {
    ModalScope modal;
    if (file_hook()) return file_hook()(request);
    Faded<QFileDialog> dlg(parent, tr_id(request.title_id), request.directory);
    dlg.setNameFilters(request.filters);
    // position is 1-based into filters; 0 or a value past the list leaves the dialog's own filter
    // choice.
    if (request.position >= 1 && request.position <= request.filters.size())
        dlg.selectNameFilter(request.filters[request.position - 1]);
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an extension gets the one of the chosen filter.
    auto suffix_of = [](const QString& filter) {
        // For "Text (*.txt)", lastIndexOf finds "*.", mid gives "txt)" and removing ")" leaves
        // "txt". "All (*.*)" leaves "*", which becomes no suffix.
        const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
        if (star < 0) return QString();
        QString s = filter.mid(star + 2);
        s.remove(QLatin1Char(')'));
        return s == QLatin1String("*") ? QString() : s;
    };
    if (!request.default_suffix.isEmpty()) dlg.setDefaultSuffix(request.default_suffix);
    // For a save with a valid position, the chosen filter's suffix overrides
    // request.default_suffix, even when that suffix is empty.
    if (request.save && request.position >= 1 && request.position <= request.filters.size())
        dlg.setDefaultSuffix(suffix_of(request.filters[request.position - 1]));
    // In a save dialog, picking another filter switches the default suffix. The lambda captures
    // request and dlg by reference, which stays valid until exec returns.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& filter) {
        if (request.save) dlg.setDefaultSuffix(suffix_of(filter));
    });
    if (!request.file_name.isEmpty()) dlg.selectFile(request.file_name);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogResult r;
    r.path = dlg.selectedFiles().front();
    // indexOf is 0-based and returns -1 when the filter is not found, so adding 1 gives the
    // 1-based position; anything below 1 becomes 1.
    r.position = static_cast<int>(request.filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (r.position < 1) r.position = 1;
    return r;
}

}  // namespace orv::gui

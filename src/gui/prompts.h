// Every question and message the program puts to its user goes through here:
// message boxes captioned with the program title, the duplicate-name dialog
// and the file dialogs. Tests install hooks that answer instead of a person.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace orv::gui {

enum class PromptIcon { Information, Warning, Question };
enum class PromptButtons { Ok, OkCancel, YesNoCancel, Duplicate, Overwrite };
enum class PromptAnswer { Ok, Cancel, Yes, No, Keep, KeepAll, Drop, DropAll, YesAll, NoAll };

struct Prompt {
    int string_id = 0;  // the message's string id
    QString text;       // the formatted message
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer default_answer = PromptAnswer::Ok;
};

// A hook answers every prompt while it is installed (pass nullptr to remove).
using PromptHook = std::function<PromptAnswer(const Prompt&)>;
void set_prompt_hook(PromptHook hook);

// Shows the prompt (or asks the hook) and returns the answer. The modal depth
// is raised while it is open.
PromptAnswer ask(QWidget* parent, const Prompt& prompt);
// A message of a string id formatted with one argument.
PromptAnswer show_message(QWidget* parent, int string_id, const QString& arg, PromptIcon icon,
                          PromptButtons buttons = PromptButtons::Ok,
                          PromptAnswer default_answer = PromptAnswer::Ok);
// The same with the string's arguments in order.
PromptAnswer show_message(QWidget* parent, int string_id, const std::vector<std::string>& args,
                          PromptIcon icon, PromptButtons buttons = PromptButtons::Ok,
                          PromptAnswer default_answer = PromptAnswer::Ok);
// The duplicate-name dialog: keep, keep all, drop or drop all.
PromptAnswer ask_duplicate(QWidget* parent, const QString& name);
// The same-file-name dialog of the folder conversion (string id 14527 with
// the output path): yes, yes to all, no, no to all or cancel.
PromptAnswer ask_overwrite(QWidget* parent, const QString& path);

// The number of modal dialogs and message boxes open right now.
int modal_depth();
class ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};
// Runs a dialog modally, counted among the open modal dialogs (the
// automatic save waits meanwhile); returns its result.
int exec_modal(QDialog& dialog);

// ---- file dialogs ----
struct FileDialogRequest {
    int title_id = 0;
    bool save = false;
    QStringList filters;  // "description (*.ov2)"
    int position = 1;     // 1-based filter position preselected
    QString directory;    // starting folder, empty for the default
    QString file_name;    // the name box's initial text
    QString default_suffix;
};
struct FileDialogResult {
    QString path;
    int position = 1;  // the filter position chosen
};
using FileDialogHook = std::function<std::optional<FileDialogResult>(const FileDialogRequest&)>;
void set_file_dialog_hook(FileDialogHook hook);
std::optional<FileDialogResult> choose_file(QWidget* parent, const FileDialogRequest& request);

// The folder browser: a title and the folder preselected; the folder chosen,
// or nothing when cancelled. Tests answer it with a hook.
struct FolderDialogRequest {
    int title_id = 0;
    QString directory;
};
using FolderDialogHook = std::function<std::optional<QString>(const FolderDialogRequest&)>;
void set_folder_dialog_hook(FolderDialogHook hook);
std::optional<QString> choose_folder(QWidget* parent, const FolderDialogRequest& request);

}  // namespace orv::gui

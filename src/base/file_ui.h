// How file operations ask the user and report: the desktop program answers
// with dialogs and the status bar, the command line with flags and stderr,
// tests with scripted answers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::base {

enum class DuplicateChoice { Keep, KeepAll, Drop, DropAll };
enum class OverwriteChoice { Yes, YesAll, No, NoAll, Cancel };

class FileUi {
public:
    virtual ~FileUi() = default;
    // A row with this name exists already (duplicate-name check).
    virtual DuplicateChoice ask_duplicate(std::u16string_view name) {
        (void)name;
        return DuplicateChoice::Keep;
    }
    // The target is read-only: try to overwrite it anyway?
    virtual bool ask_read_only_retry(const std::string& display_name) {
        (void)display_name;
        return false;
    }
    // A file of this name exists (folder conversion).
    virtual OverwriteChoice ask_overwrite(const std::filesystem::path& path) {
        (void)path;
        return OverwriteChoice::No;
    }
    // A message box: the string id formatted with its arguments, in order.
    virtual void message(int string_id, const std::vector<std::string>& args, bool error) {
        (void)string_id, (void)args, (void)error;
    }
    // The same with one argument.
    void message(int string_id, const std::string& arg, bool error) {
        message(string_id, std::vector<std::string>{arg}, error);
    }
    // Status text with a percentage (progress of a file operation), or plain
    // status text (percent < 0).
    virtual void progress(int string_id, int percent) { (void)string_id, (void)percent; }
    virtual void status(const std::string& text) { (void)text; }
    // Esc pressed during a long run.
    virtual bool cancel_requested() { return false; }
};

}  // namespace orv::base

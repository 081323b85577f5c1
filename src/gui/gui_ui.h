// How the core's file operations and commands reach the user in the window:
// message boxes, the duplicate-name dialog, the read-only question, the
// unsaved-work question, progress in the status bar, and Esc during long
// loops.
#pragma once

#include <functional>
#include <memory>

#include "app/app_state.h"

class QWidget;

namespace orv::gui {

class StatusBar;
class LongOperation;

class GuiUi : public app::Ui {
  public:
    GuiUi(QWidget* owner, StatusBar* status);
    ~GuiUi() override;

    base::DuplicateChoice ask_duplicate(std::u16string_view name) override;
    bool ask_read_only_retry(const std::string& display_name) override;
    // An output of the folder conversion exists: the same-file-name dialog.
    base::OverwriteChoice ask_overwrite(const std::filesystem::path& path) override;
    using base::FileUi::message;
    void message(int string_id, const std::vector<std::string>& args, bool error) override;
    void progress(int string_id, int percent) override;
    void status(const std::string& text) override;
    // Between items of a long loop: the window keeps painting; Esc stops.
    bool cancel_requested() override;
    app::UnsavedChoice ask_unsaved(bool nothing_to_save, const std::string& display_title) override;
    // The window's Save As dialog, set by the window.
    bool choose_path_and_save_as() override;
    void set_save_as(std::function<bool()> save_as) { save_as_ = std::move(save_as); }
    // Called when a save the core ran itself has ended (saved or not).
    void set_after_save(std::function<void()> after) { after_save_ = std::move(after); }
    // The wait cursor and the status bar's progress for a save the core runs.
    void busy(bool on) override;

  private:
    QWidget* owner_;
    StatusBar* status_;
    std::function<bool()> save_as_;
    std::function<void()> after_save_;
    std::unique_ptr<LongOperation> busy_;
};

}  // namespace orv::gui

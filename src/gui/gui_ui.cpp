/*
 * Routes the application's questions, messages, progress and busy state to the window. Each
 * question becomes a prompt box on owner_, and its answer is mapped to the matching base or app
 * choice. Progress and status text go to the status bar and are dropped when there is none.
 * busy(true) and busy(false) are meant to come in pairs; the end clears the progress bar and then
 * runs the after-save hook.
 */
#include "gui/gui_ui.h"

#include <QWidget>

#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

GuiUi::GuiUi(QWidget* owner, StatusBar* status) : owner_(owner), status_(status) {}

GuiUi::~GuiUi() = default;

// Any answer other than the three named ones returns Keep.
base::DuplicateChoice GuiUi::ask_duplicate(std::u16string_view name) {
    switch (gui::ask_duplicate(owner_, qs(name))) {
        case PromptAnswer::KeepAll:
            return base::DuplicateChoice::KeepAll;
        case PromptAnswer::Drop:
            return base::DuplicateChoice::Drop;
        case PromptAnswer::DropAll:
            return base::DuplicateChoice::DropAll;
        default:
            return base::DuplicateChoice::Keep;
    }
}

bool GuiUi::ask_read_only_retry(const std::string& display_name) {
    // Cancel is the default button, and only Ok returns true.
    return show_message(owner_, str::kMsgReadOnlyRetry, qs(display_name), PromptIcon::Warning,
                        PromptButtons::OkCancel, PromptAnswer::Cancel) == PromptAnswer::Ok;
}

base::OverwriteChoice GuiUi::ask_overwrite(const std::filesystem::path& path) {
    switch (gui::ask_overwrite(owner_, QString::fromStdString(path.string()))) {
        case PromptAnswer::Yes:
            return base::OverwriteChoice::Yes;
        case PromptAnswer::YesAll:
            return base::OverwriteChoice::YesAll;
        case PromptAnswer::No:
            return base::OverwriteChoice::No;
        case PromptAnswer::NoAll:
            return base::OverwriteChoice::NoAll;
        // Any other answer, including Cancel, returns Cancel.
        default:
            return base::OverwriteChoice::Cancel;
    }
}

void GuiUi::message(int string_id, const std::vector<std::string>& args, bool error) {
    show_message(owner_, string_id, args, error ? PromptIcon::Warning : PromptIcon::Information);
}

void GuiUi::progress(int string_id, int percent) {
    if (!status_) return;
    // A negative percent shows the plain text, with no bar and no pump.
    if (percent < 0) {
        status_->set_text(tr_id(string_id));
        return;
    }
    // The percent is the string's single argument: 40 gives the text with "40" and a bar at 40,
    // followed by pump(false).
    status_->show_percent(qs(strings::format(string_id, {std::to_string(percent)})), percent);
    pump(false);
}

void GuiUi::busy(bool on) {
    if (on) {
        // The LongOperation lives as long as busy_; a second busy(true) replaces the first instead
        // of nesting.
        busy_ = std::make_unique<LongOperation>();
        return;
    }
    busy_.reset();
    if (status_) status_->end_progress();
    // Runs on each busy(false) when set, after the LongOperation and the progress have ended.
    if (after_save_) after_save_();
}

bool GuiUi::choose_path_and_save_as() {
    // Without a save_as_ callback this returns false.
    return save_as_ && save_as_();
}

bool GuiUi::cancel_requested() {
    // The answer is pump(true)'s, the same check the geocoding loop uses for Esc.
    return pump(true);
}

void GuiUi::status(const std::string& text) {
    if (status_) status_->set_text(qs(text));
}

app::UnsavedChoice GuiUi::ask_unsaved(bool nothing_to_save, const std::string& display_title) {
    if (nothing_to_save) {
        // With nothing to save, the only question is whether to discard: Ok discards, and Cancel,
        // the default, returns Cancel.
        const PromptAnswer a =
            show_message(owner_, str::kMsgDiscardFile, qs(display_title), PromptIcon::Question,
                         PromptButtons::OkCancel, PromptAnswer::Cancel);
        return a == PromptAnswer::Ok ? app::UnsavedChoice::Discard : app::UnsavedChoice::Cancel;
    }
    // Yes is the default; any answer other than Yes or No returns Cancel.
    switch (show_message(owner_, str::kMsgSaveCurrentFile, qs(display_title), PromptIcon::Question,
                         PromptButtons::YesNoCancel, PromptAnswer::Yes)) {
        case PromptAnswer::Yes:
            return app::UnsavedChoice::Save;
        case PromptAnswer::No:
            return app::UnsavedChoice::Discard;
        default:
            return app::UnsavedChoice::Cancel;
    }
}

}  // namespace orv::gui

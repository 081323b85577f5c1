// The find and replace dialogs: the find text (and in the replace dialog the
// replace text), each up to 255 characters, and the three choices: case,
// names only, and all matches. OK is enabled exactly while the find text is
// not empty; Cancel keeps what was stored before.
#pragma once

#include <QDialog>

#include "gui/window_effects.h"
#include "tools/find_replace.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orv::gui {

class FindDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    enum class Mode { Find, Replace };
    // The controls show `state`; a stored find text is put in and selected.
    FindDialog(Mode mode, const tools::FindState& state, QWidget* parent = nullptr);

    // The stored state with the dialog's texts and choices (the replace text
    // only from the replace dialog).
    tools::FindState state() const;

  private:
    void update_ok();

    Mode mode_;
    tools::FindState stored_;
    QLineEdit* find_;
    QLineEdit* replace_ = nullptr;
    QCheckBox* case_;
    QCheckBox* names_;
    QCheckBox* all_;
    QPushButton* ok_;
};

}  // namespace orv::gui

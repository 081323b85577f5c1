// The dialogs of merge fields (6006) and clear fields (6007). Which
// combinations may be merged and which boxes a list offers are the core's
// rules (tools/merge_fields.h, tools/clear_fields.h); the dialogs only show
// them.
#pragma once

#include <QDialog>

#include "gui/window_effects.h"
#include "table/poi_table.h"
#include "tools/clear_fields.h"
#include "tools/merge_fields.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv::gui {

// Prefix and suffix, each a combo with an edit for a typed text or the first
// serial number. OK only for an allowed, complete choice.
class MergeFieldsDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // In a favourites list the memo column cannot be the target.
    explicit MergeFieldsDialog(bool favourites, QWidget* parent = nullptr);

    // The choice as shown: the active edits' texts as typed.
    tools::MergeChoice choice() const;

  private:
    // A combo's selection changed: its edit is emptied (or gets "01" for a
    // serial), limited and enabled to suit.
    void part_changed(QComboBox* combo, QLineEdit* edit, bool prefix);
    void update_ok();

    bool favourites_;
    QComboBox* prefix_;
    QLineEdit* prefix_edit_;
    QComboBox* suffix_;
    QLineEdit* suffix_edit_;
    QPushButton* ok_;
};

// Six boxes: the leading and trailing serial of the name, longitude,
// latitude, phone and memo; disabled as the list kind asks. OK while one is
// ticked.
class ClearFieldsDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    explicit ClearFieldsDialog(table::TableKind kind, QWidget* parent = nullptr);

    tools::ClearChoice choice() const;

  private:
    void update_ok();

    QCheckBox* boxes_[6];
    QPushButton* ok_;
};

}  // namespace orv::gui

// Converting every POI file of one folder from the editor: the dialog that
// asks for the folder (a folder tree, with a field for the path kept in step
// with it) and the direction, and the run with its progress in the status
// bar and its summary. The open document is not touched.
#pragma once

#include <QDialog>
#include <QString>

#include "formats/codec.h"
#include "gui/window_effects.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace orv::gui {

class FolderFollower;
class GuiUi;
class StatusBar;

// The folder, to OV2 or from OV2 to one of the 14 targets.
class FolderConvertDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    explicit FolderConvertDialog(QWidget* parent);

    QString folder() const;
    bool to_ov2() const;
    int target() const;  // 0..13
    void set_folder(const QString& folder);
    void set_to_ov2(bool to_ov2);
    void set_target(int position);

    // The folder tree and the folder chosen in it (empty when none).
    QTreeView* tree() const { return tree_; }
    QString tree_folder() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void update_controls();

    QLineEdit* folder_;
    QTreeView* tree_;
    FolderFollower* follower_;
    QRadioButton* to_ov2_;
    QRadioButton* from_ov2_;
    QComboBox* targets_;
    QPushButton* ok_;
};

// The whole command: the dialog (the previous choice preselected), the run
// and the final message with the files skipped or not converted and the
// POIs without a name, with characters replaced or left out.
void run_folder_conversion(QWidget* parent, GuiUi& ui, StatusBar* status,
                           const formats::FormatOptions& options);

}  // namespace orv::gui

// The device's file names in the window: dialog 6004 looks a name up in both
// forms (the name as the device shows it and its device file name, with
// characters at or above U+0100 written as '}' and three digits), and the
// folder dialog of command 1011 picks a folder and the direction in which
// its device files are renamed.
#pragma once

#include <QDialog>
#include <QString>

#include "gui/window_effects.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace orv::gui {

class FolderFollower;
class StatusBar;

// Dialog 6004: typing in one box rewrites the other; the box the program
// rewrote triggers nothing.
class NameLookupDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    explicit NameLookupDialog(QWidget* parent);
    QLineEdit* device_name() const { return device_name_; }  // as the device shows it
    QLineEdit* file_name() const { return file_name_; }      // the device file name

  private:
    QLineEdit* device_name_;
    QLineEdit* file_name_;
};

// The folder and the direction of command 1011.
class RenameFolderDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    explicit RenameFolderDialog(QWidget* parent);
    QString folder() const;
    void set_folder(const QString& folder);
    bool to_device() const;  // to the device file names; else back to readable names
    void set_to_device(bool to_device);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* folder_;
    QTreeView* tree_;
    FolderFollower* follower_;
    QRadioButton* to_device_;
    QRadioButton* to_readable_;
    QPushButton* ok_;
};

// Command 1010: dialog 6004.
void run_name_lookup(QWidget* parent);
// Command 1011: the dialog (the last folder and direction preselected while
// the program runs), the renames with their progress in the status bar (Esc
// stops) and the final message.
void run_rename_folder(QWidget* parent, StatusBar* status);

}  // namespace orv::gui

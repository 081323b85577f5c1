// Open Favorites (command 1002): the folder of a drive-mounted device whose
// "MapSettings.cfg" holds its favourites. The removable volumes are listed
// above a folder tree and follow devices plugged in or taken out while the
// dialog is open; the status line shows the settings file the chosen folder
// would give, and OK is enabled only while that file exists.
#pragma once

#include <QDialog>
#include <QString>

#include "gui/window_effects.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace orv::gui {

class DriveWatch;

class FavouritesDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // Opened on `folder` (the folder chosen last time) when it exists, else
    // on the first removable volume that holds a favourites file.
    FavouritesDialog(const QString& folder, bool include_home_recent, QWidget* parent);

    QString folder() const;     // the folder chosen in the tree
    QString candidate() const;  // its favourites file (may not exist)
    bool include_home_recent() const;
    void set_folder(const QString& folder);

    QListWidget* drives() const { return drives_; }
    DriveWatch* watch() const { return watch_; }

  private:
    void fill_drives();
    void drive_chosen();
    void folder_moved();

    QListWidget* drives_;
    QFileSystemModel* folders_;
    QTreeView* tree_;
    QLabel* status_;
    QCheckBox* include_;
    QPushButton* ok_;
    DriveWatch* watch_;
    bool filling_ = false;
};

// The folder in which a volume keeps its favourites: the folder of the first
// favourites file found up to two levels below its root, else the root.
QString favourites_folder_on(const QString& root);

}  // namespace orv::gui

// The folder tree of the dialogs that pick a folder: folders only, from the
// root of the file system down, one column, no header.
#pragma once

class QFileSystemModel;
class QTreeView;
class QWidget;

namespace orv::gui {

struct FolderTree {
    QFileSystemModel* model;
    QTreeView* view;  // object name "folderTree"
};
FolderTree make_folder_tree(QWidget* parent);

}  // namespace orv::gui

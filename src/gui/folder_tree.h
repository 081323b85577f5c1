// The folder tree of the dialogs that pick a folder: folders only, from the
// root of the file system down, one column, no header; and, for the dialogs
// that also have a field for the path, the two kept in step.
#pragma once

#include <QObject>
#include <QString>

class QFileSystemModel;
class QLineEdit;
class QTreeView;
class QWidget;

namespace orv::gui {

struct FolderTree {
    QFileSystemModel* model;
    QTreeView* view;  // object name "folderTree"
};
FolderTree make_folder_tree(QWidget* parent);

// Keeps a folder field and a folder tree in step. A path typed (or set)
// that names a folder is chosen in the tree and kept in view while the
// tree's folders load and sort in the background, until the user presses,
// types or scrolls in the tree; a folder chosen in the tree is written into
// the field.
class FolderFollower : public QObject {
    Q_OBJECT
  public:
    FolderFollower(QLineEdit* field, const FolderTree& tree, QObject* parent);

    QString folder() const;       // the field's path, without blanks at its ends
    QString tree_folder() const;  // the tree's current folder; empty when none
    void set_folder(const QString& folder);
    // To be called when the dialog shows: the chosen folder comes into view.
    void shown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void field_edited();
    void tree_moved();
    void queue_show_current();
    void show_current();

    QLineEdit* field_;
    QFileSystemModel* folders_;
    QTreeView* tree_;
    bool following_ = false;     // one of the two is being set from the other
    bool keep_in_view_ = false;  // the folder set is kept in view while folders load
    bool show_queued_ = false;
};

}  // namespace orv::gui

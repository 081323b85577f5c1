/*
 * Builds the folder-only tree and keeps a path field and that tree pointing at the same folder. An
 * edit in the field chooses the matching folder in the tree, and a move in the tree writes the
 * path back into the field; following_ stops each of the two from echoing into the other. While
 * keep_in_view_ is set, each rows-inserted, layout-changed or directory-loaded signal of the model
 * queues one deferred scroll to the current folder. A press, key or wheel in the tree, or a
 * scroll-bar action, clears the flag.
 */
#include "gui/folder_tree.h"

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace orv::gui {

FolderTree make_folder_tree(QWidget* parent) {
    auto* model = new QFileSystemModel(parent);
    // Drives are kept so that the root level lists them; files never enter the model.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setReadOnly(true);
    model->setRootPath(QDir::rootPath());
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("folderTree"));
    view->setModel(model);
    // Only the name column stays; the model's other columns are hidden.
    for (int c = 1; c < model->columnCount(); ++c) view->hideColumn(c);
    view->setHeaderHidden(true);
    return {model, view};
}

FolderFollower::FolderFollower(QLineEdit* field, const FolderTree& tree, QObject* parent)
    : QObject(parent), field_(field), folders_(tree.model), tree_(tree.view) {
    // The view's selectionModel exists only once a model is set, so the tree must come from
    // make_folder_tree, or already have its model, before this constructor runs.
    connect(field_, &QLineEdit::textChanged, this, &FolderFollower::field_edited);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderFollower::tree_moved);
    // Folders load in the background, so each of these signals can push the chosen folder out of
    // view; they queue a scroll instead of scrolling at once.
    connect(folders_, &QFileSystemModel::rowsInserted, this, &FolderFollower::queue_show_current);
    connect(folders_, &QFileSystemModel::layoutChanged, this, &FolderFollower::queue_show_current);
    connect(folders_, &QFileSystemModel::directoryLoaded, this,
            &FolderFollower::queue_show_current);
    // The filter goes on both the view and its viewport because presses and wheel events reach the
    // viewport while key presses reach the view.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    // Scroll-bar actions pass neither filter, so they end keeping in view here.
    connect(tree_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { keep_in_view_ = false; });
}

QString FolderFollower::folder() const {
    return field_->text().trimmed();
}

QString FolderFollower::tree_folder() const {
    const QModelIndex current = tree_->currentIndex();
    return current.isValid() ? folders_->filePath(current) : QString();
}

void FolderFollower::set_folder(const QString& folder) {
    field_->setText(QDir::toNativeSeparators(folder));
}

void FolderFollower::shown() {
    queue_show_current();
}

// A path typed (or set) that names a folder is opened and chosen in the tree.
void FolderFollower::field_edited() {
    // Set while tree_moved writes the field, when the tree already holds this folder.
    if (following_) return;
    const QString path = folder();
    // Empty or not-yet-existing paths, such as a half-typed name, leave the tree where it is.
    if (path.isEmpty() || !QDir(path).exists()) return;
    const QModelIndex index = folders_->index(QDir(path).absolutePath());
    // A path that names the current folder in another spelling, such as with a trailing separator,
    // neither moves nor scrolls the tree.
    if (!index.isValid() || index == tree_->currentIndex()) return;
    following_ = true;
    tree_->setCurrentIndex(index);
    following_ = false;
    // From here on, each time the model grows the view scrolls back to this folder, until the user
    // acts in the tree.
    keep_in_view_ = true;
    show_current();
}

// A folder chosen in the tree is written into the field.
void FolderFollower::tree_moved() {
    if (following_) return;
    const QString path = tree_folder();
    // With no current index the field is left as it is.
    if (path.isEmpty()) return;
    following_ = true;
    // following_ keeps the textChanged this causes from re-entering field_edited.
    set_folder(path);
    following_ = false;
}

void FolderFollower::queue_show_current() {
    // show_queued_ folds a burst of model signals into one scroll; the zero timer runs it after
    // the model's current update returns.
    if (!keep_in_view_ || show_queued_) return;
    show_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        show_queued_ = false;
        // Checked again because a press or key may have cleared it before the timer fired.
        if (keep_in_view_) show_current();
    });
}

// The chosen folder opened in the tree and scrolled into view.
void FolderFollower::show_current() {
    const QModelIndex index = tree_->currentIndex();
    if (!index.isValid()) return;
    // Expanding can make the model load more folders, which queues another show through the model
    // signals.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// A press, key or wheel in the tree ends keeping the folder in view.
bool FolderFollower::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            keep_in_view_ = false;
            break;
        default:
            break;
    }
    // The event is never consumed, so the tree still handles the press, key or wheel.
    return QObject::eventFilter(watched, event);
}

}  // namespace orv::gui

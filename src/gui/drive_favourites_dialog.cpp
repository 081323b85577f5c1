/*
 * Drives the favourites dialog: DriveWatch triggers a refill of the removable-drive list, choosing
 * a drive moves the folder tree to that volume's favourites folder, and each folder move
 * recomputes the candidate settings file, the status line and whether OK is enabled. The filling_
 * flag keeps the list's own rebuild from moving the tree.
 */
#include "gui/drive_favourites_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/string_ids.h"
#include "formats/favourites.h"
#include "gui/dialog_texts.h"
#include "gui/drive_watch.h"
#include "gui/folder_tree.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace fs = std::filesystem;

QString favourites_folder_on(const QString& root) {
    const std::vector<fs::path> found = formats::find_favourites_files(fs::path(u8(root)), 2);
    if (found.empty()) return root;
    return qs(found.front().parent_path().string());
}

FavouritesDialog::FavouritesDialog(const QString& folder, bool include_home_recent, QWidget* parent)
    : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("favouritesDialog"));
    setWindowTitle(tr_id(str::kTitleOpenFavorites));

    auto* drives_label = new QLabel(in_language("可移除的磁碟(&R):", "&Removable drives:"), this);
    drives_ = new QListWidget(this);
    drives_->setObjectName(QStringLiteral("drives"));
    // Capping the list at 84 pixels leaves the spare height to the tree, which gets the layout's
    // stretch below.
    drives_->setMaximumHeight(84);
    drives_label->setBuddy(drives_);

    const FolderTree tree = make_folder_tree(this);
    folders_ = tree.model;
    tree_ = tree.view;

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("location"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setMinimumWidth(100);
    include_ = new QCheckBox(tr_id(str::kCheckIncludeHomeRecent), this);
    include_->setObjectName(QStringLiteral("includeHomeRecent"));
    include_->setChecked(include_home_recent);

    // ok_ is assigned here, before the first folder_moved call, which dereferences it.
    auto* buttons = ok_cancel_buttons(this, &ok_);

    auto* all = new QVBoxLayout(this);
    all->addWidget(drives_label);
    all->addWidget(drives_);
    all->addWidget(tree_, 1);
    all->addWidget(status_);
    all->addWidget(include_);
    all->addWidget(buttons);

    watch_ = new DriveWatch(this);
    connect(watch_, &DriveWatch::changed, this, &FavouritesDialog::fill_drives);
    connect(drives_, &QListWidget::currentRowChanged, this, &FavouritesDialog::drive_chosen);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FavouritesDialog::folder_moved);
    // A folder that loads later is scrolled into view once it is there.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
        // QFileSystemModel loads folders asynchronously, so the scrollTo in set_folder may run
        // before the rows exist; this repeats it once they are loaded.
        if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
    });

    fill_drives();
    QString start = folder;
    // Without a usable saved folder the search walks the drives: the first drive holding a
    // favourites file wins; if none does, the first drive's root is used; with no drives, the home
    // folder. Example: drives A and B with favourites only under B/x gives A at i=0, then B/x at
    // i=1 and the loop stops.
    if (start.isEmpty() || !QDir(start).exists()) {
        start = QDir::homePath();
        for (int i = 0; i < drives_->count(); ++i) {
            const QString root = drives_->item(i)->data(Qt::UserRole).toString();
            const QString found = favourites_folder_on(root);
            if (found != root || i == 0) start = found;
            if (found != root) break;
        }
    }
    set_folder(start);
    resize(520, 520);
}

QString FavouritesDialog::folder() const {
    const QModelIndex current = tree_->currentIndex();
    // Empty when the tree has no current item, which makes candidate() empty and keeps OK
    // disabled.
    return current.isValid() ? folders_->filePath(current) : QString();
}

QString FavouritesDialog::candidate() const {
    const QString f = folder();
    if (f.isEmpty()) return {};
    return qs(formats::favourites_file_in(fs::path(u8(f))).string());
}

bool FavouritesDialog::include_home_recent() const {
    return include_->isChecked();
}

void FavouritesDialog::set_folder(const QString& folder) {
    // The model is looked up by absolute path; a folder it cannot index leaves the tree as it was,
    // but the status line and OK are still refreshed below.
    const QModelIndex index = folders_->index(QDir(folder).absolutePath());
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
        // Every ancestor is expanded so the chosen folder is visible, not just current.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
        tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    folder_moved();
}

// The removable volumes, again whenever they change; the one chosen stays
// chosen while it is there.
void FavouritesDialog::fill_drives() {
    const QString chosen =
        drives_->currentItem() ? drives_->currentItem()->data(Qt::UserRole).toString() : QString();
    // clear() and setCurrentItem emit currentRowChanged; without this flag drive_chosen would move
    // the tree to a drive while the list is still being rebuilt.
    filling_ = true;
    drives_->clear();
    for (const device::Volume& v : current_volumes()) {
        if (!v.removable) continue;
        const QString root = qs(v.root.string());
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(root), drives_);
        item->setData(Qt::UserRole, root);
        // Only a volume with the same root as the previous choice is selected again; if it is
        // gone, nothing is selected.
        if (root == chosen) drives_->setCurrentItem(item);
    }
    filling_ = false;
    // A folder on a volume that went away is no choice any more.
    folder_moved();
}

void FavouritesDialog::drive_chosen() {
    if (filling_ || !drives_->currentItem()) return;
    set_folder(favourites_folder_on(drives_->currentItem()->data(Qt::UserRole).toString()));
}

void FavouritesDialog::folder_moved() {
    const QString file = candidate();
    const QString text = tr_id(str::kLabelFavoritesLocation) + QStringLiteral("  ") +
                         QDir::toNativeSeparators(file);
    // The text is elided in the middle to the dialog width minus 24 pixels, but never below 100.
    status_->setText(status_->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                       std::max(100, width() - 24)));
    status_->setToolTip(QDir::toNativeSeparators(file));
    // OK needs both a candidate path and favourites_file_available on it.
    ok_->setEnabled(!file.isEmpty() && formats::favourites_file_available(fs::path(u8(file))));
}

}  // namespace orv::gui

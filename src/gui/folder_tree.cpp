#include "gui/folder_tree.h"

#include <QFileSystemModel>
#include <QTreeView>

namespace orv::gui {

FolderTree make_folder_tree(QWidget* parent) {
    auto* model = new QFileSystemModel(parent);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setReadOnly(true);
    model->setRootPath(QDir::rootPath());
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("folderTree"));
    view->setModel(model);
    for (int c = 1; c < model->columnCount(); ++c) view->hideColumn(c);
    view->setHeaderHidden(true);
    return {model, view};
}

}  // namespace orv::gui

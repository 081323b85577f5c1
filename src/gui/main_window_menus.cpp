// The main window's menus and command actions, built from the command
// table: one action per command (its text, keys, image and check mark), the
// menu bar's pop-ups, the context menus and the window menu, and the recent
// files in the File menu.
#include "gui/main_window.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>

#include "app/command_table.h"
#include "app/commands.h"
#include "app/recent_files.h"
#include "base/string_ids.h"
#include "gui/cell_editor.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

namespace orv::gui {

using app::Flag;

namespace {
constexpr int kFirstTipId = 13000;  // the tooltip of command id is string kFirstTipId + id
constexpr int kRecentChars = 60;    // the width of a recent file's path, in average characters
}  // namespace

void MainWindow::build_actions() {
    const strings::Language lang = strings::language();
    for (const app::CommandInfo& info : app::command_table()) {
        const int id = info.id;
        auto* a = new QAction(qs(app::menu_text(info, lang)), this);
        a->setObjectName(QStringLiteral("command%1").arg(id));
        a->setData(id);
        if (info.accelerator) {
            QList<QKeySequence> keys;
            if (!info.key.empty()) keys << QKeySequence(qs(info.key), QKeySequence::PortableText);
            if (!info.key2.empty()) keys << QKeySequence(qs(info.key2), QKeySequence::PortableText);
            a->setShortcuts(keys);
            a->setShortcutContext(Qt::WindowShortcut);
        } else if (!info.key.empty()) {
            // Keys the table or the system handles: shown, not bound.
            a->setText(a->text() + QLatin1Char('\t') + qs(info.key));
        }
        a->setStatusTip(tr_id(id));
        if (id < 1100) a->setToolTip(tr_id(kFirstTipId + id));
        const int image = app::command_image(id);
        if (image >= 0) a->setIcon(toolbar_icon(image));
        a->setIconVisibleInMenu(true);
        a->setCheckable(info.checkable);
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        addAction(a);  // keys keep working while the menu bar is hidden
        actions_[id] = a;
    }
}

// Adds a menu's items from its description in the command table; the
// recent files will go before the item that follows their place.
void MainWindow::fill_menu(QMenu* menu, std::span<const int> items) {
    bool recent_next = false;
    for (int id : items) {
        if (id == app::kMenuSeparator) {
            menu->addSeparator();
        } else if (id == app::kMenuRecentFiles) {
            recent_next = true;
        } else if (QAction* a = action(id)) {
            menu->addAction(a);
            if (recent_next) {
                recent_menu_ = menu;
                recent_before_ = a;
                recent_next = false;
            }
        }
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar() && event->type() == QEvent::MouseButtonPress && editor_->active() &&
        !commit_edit()) {
        return true;  // swallowed; the refused commit gave the editor its focus back
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::build_menus() {
    const strings::Language lang = strings::language();
    menuBar()->installEventFilter(this);
    for (app::Menu m : app::menu_bar()) {
        QMenu* menu = menuBar()->addMenu(qs(app::menu_title(m, lang)));
        menu->menuAction()->setStatusTip(tr_id(str::kMenuHelpFile + static_cast<int>(m)));
        menu->setToolTipsVisible(false);
        fill_menu(menu, app::menu_items(m));
        connect(menu, &QMenu::aboutToShow, this, [this] {
            commit_edit();
            update_command_states();
        });
        if (m == app::Menu::File) file_menu_ = menu;
    }

    auto context = [this](app::ContextMenu which) {
        auto* menu = new QMenu(this);
        fill_menu(menu, app::context_menu(which));
        connect(menu, &QMenu::aboutToShow, this, [this] { update_command_states(); });
        return menu;
    };
    header_menu_ = context(app::ContextMenu::Header);
    header_menu_->setObjectName(QStringLiteral("headerMenu"));
    list_menu_ = context(app::ContextMenu::ListView);
    list_menu_->setObjectName(QStringLiteral("listMenu"));
    toolbar_menu_ = context(app::ContextMenu::Toolbar);
    toolbar_menu_->setObjectName(QStringLiteral("toolbarMenu"));

    // F10 opens the first pop-up of the menu bar, as Alt and the pop-ups'
    // access keys do; from there the arrow keys walk the menus.
    auto* menu_key = new QAction(this);
    menu_key->setObjectName(QStringLiteral("menuBarKey"));
    menu_key->setShortcut(QKeySequence(Qt::Key_F10));
    menu_key->setShortcutContext(Qt::WindowShortcut);
    connect(menu_key, &QAction::triggered, this, [this] {
        if (!menuBar()->isVisible() || menuBar()->actions().isEmpty()) return;
        menuBar()->setFocus(Qt::MenuBarFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().front());
    });
    addAction(menu_key);

    build_window_menu();
}

// The window menu: the bars by the plain texts of their menu items, without
// keys, each an item of its own whose check mark is read when the menu opens;
// its other commands (closing the window) as in the menu bar.
void MainWindow::build_window_menu() {
    const strings::Language lang = strings::language();
    window_menu_ = new QMenu(this);
    window_menu_->setObjectName(QStringLiteral("windowMenu"));
    for (int id : app::context_menu(app::ContextMenu::Window)) {
        const app::CommandInfo* info = app::find_command(id);
        if (id == app::kMenuSeparator) {
            window_menu_->addSeparator();
        } else if (info == nullptr) {
            continue;
        } else if (!info->checkable) {
            window_menu_->addAction(action(id));
        } else {
            QAction* a =
                window_menu_->addAction(qs(app::plain_menu_text(app::menu_text(*info, lang))));
            a->setObjectName(QStringLiteral("window%1").arg(id));
            a->setData(id);
            a->setCheckable(true);
            a->setStatusTip(tr_id(id));
            connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        }
    }
    connect(window_menu_, &QMenu::aboutToShow, this, [this] {
        commit_edit();
        for (QAction* a : window_menu_->actions()) {
            if (a->isCheckable())
                a->setChecked(app::command_state(app_, a->data().toInt()).checked);
        }
    });
    auto* window_key = new QAction(this);
    window_key->setObjectName(QStringLiteral("windowMenuKey"));
    window_key->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Space));
    window_key->setShortcutContext(Qt::WindowShortcut);
    connect(window_key, &QAction::triggered, this,
            [this] { show_window_menu(mapToGlobal(QPoint(0, 0))); });
    addAction(window_key);
}

void MainWindow::rebuild_recent_menu() {
    if (recent_menu_ == nullptr) return;
    for (QAction* a : recent_actions_) {
        recent_menu_->removeAction(a);
        delete a;
    }
    recent_actions_.clear();
    if (recent_separator_) {
        recent_menu_->removeAction(recent_separator_);
        delete recent_separator_;
        recent_separator_ = nullptr;
    }
    const auto& s = app_.settings();
    if (!s.flag(Flag::RecentFile) || s.recent.empty()) return;
    const app::UserFolders folders = app::user_folders(app::process_environment());
    // Long paths are shortened in the middle, keeping the start and the name.
    const QFontMetrics fm(recent_menu_->font());
    const int width = fm.averageCharWidth() * kRecentChars;
    const auto shorten = [&fm, width](const std::string& path) {
        return u8(fm.elidedText(qs(path), Qt::ElideMiddle, width));
    };
    for (std::size_t i = 0; i < s.recent.size(); ++i) {
        const int id = app::cmd::kOpenRecentFirst + static_cast<int>(i);
        auto* a = new QAction(
            qs(app::recent_menu_text(static_cast<int>(i), s.recent[i], folders, shorten)), this);
        a->setObjectName(QStringLiteral("recent%1").arg(i + 1));
        a->setStatusTip(tr_id(str::kStatusOpenRecent) + QLatin1Char(' ') + qs(s.recent[i]));
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        recent_menu_->insertAction(recent_before_, a);
        recent_actions_.push_back(a);
    }
    recent_separator_ = recent_menu_->insertSeparator(recent_before_);
}

}  // namespace orv::gui

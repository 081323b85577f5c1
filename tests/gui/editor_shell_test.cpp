// The window's keys, menus, toolbar and editing keys as a user meets them:
// access keys and F10 reach the menus, Home and End move the selection, the
// toolbar follows saves at once and shows disabled buttons greyed, the
// recent list keeps files apart by letter case, pickers take Enter, Tab and
// Esc with their list open, a refused commit keeps the menus closed,
// files without POIs are reported, the toolbar-buttons, table-font and
// toolbar-colour dialogs keep their rules, and the menu key and right-clicks
// on disabled buttons open the menu under the pointer. The status bar's
// first part shows one text (help, or an edit's prompt that hovering does not
// replace), a running command shows its button pressed, the chevron's menu
// names commands plainly, Alt alone reaches the menu bar, and the window is
// placed and stored by its outer rectangle.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include <QLabel>
#include <QStatusTipEvent>
#include <algorithm>
#include <filesystem>

#include "gui/font_dialog.h"
#include "gui/qt_text.h"
#include "gui/toolbar_dialog.h"
#include "gui/window_placement.h"

#include "window_fixture.h"

namespace {

// A copy of the sample under a new name, so that it can be saved.
QString copy_of_sample(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(kSample, path)) return {};
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The popup open now, closed again; nullptr when none is open.
QWidget* take_popup() {
    QWidget* shown = QApplication::activePopupWidget();
    if (shown) shown->close();
    QApplication::processEvents();
    return shown;
}

qint64 alpha_sum(const QPixmap& p) {
    const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y));
    return sum;
}

// A colour as the settings keep it (0x00BBGGRR).
std::uint32_t to_bgr_value(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}


// The texts part 0 of the status bar draws: its label's and a message the
// bar would draw over it.
QStringList part0_texts(gui::StatusBar* bar) {
    QStringList out;
    if (!bar->currentMessage().isEmpty()) out << bar->currentMessage();
    auto* label = bar->findChild<QLabel*>(QStringLiteral("statusText"));
    if (label && label->isVisible() && !label->text().isEmpty()) out << label->text();
    return out;
}

// The pointer entering and leaving a button: its help text, as the window
// system's enter and leave give it.
void hover_help(QWidget* button) {
    QStatusTipEvent tip(button->statusTip());
    QApplication::sendEvent(button, &tip);
}
void leave_help(QWidget* button) {
    QStatusTipEvent tip{QString()};
    QApplication::sendEvent(button, &tip);
}

}  // namespace

class EditorShellTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        strings::set_language(strings::Language::En);
        gui::init_icons();
    }

    // Every pop-up of the menu bar shows an access key; Alt with it and F10
    // open the menus from the keyboard.
    void menusOpenFromTheKeyboard() {
        Window w;
        for (QAction* a : w.win.menuBar()->actions())
            QVERIFY2(a->text().contains(QLatin1Char('&')), qPrintable(a->text()));
        QCOMPARE(w.win.file_menu()->menuAction()->text(), QStringLiteral("&File"));
        for (QAction* a : w.win.file_menu()->actions()) {
            if (!a->isSeparator())
                QVERIFY2(a->text().contains(QLatin1Char('&')), qPrintable(a->text()));
        }
        QWindow* window = w.win.windowHandle();
        QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
        QCOMPARE(take_popup(), static_cast<QWidget*>(w.win.file_menu()));
        QTest::keyClick(window, Qt::Key_F10);
        QCOMPARE(take_popup(), static_cast<QWidget*>(w.win.file_menu()));
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        QWidget* tools = take_popup();
        QVERIFY(tools != nullptr);
        QCOMPARE(static_cast<QMenu*>(tools)->menuAction()->text(), QStringLiteral("&Tools"));
    }

    // Home, End, Page Up and Page Down move the current row and the
    // selection, with Ctrl as without; Shift extends the selection.
    void homeAndEndMoveTheSelection() {
        Window w;
        w.open(kSample);
        const int last = w.model()->rowCount() - 1;
        auto selected = [&] { return w.app.table().selected_rows(); };
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.cell_center(5, table::kColName));
        QTest::keyClick(w.view(), Qt::Key_End);
        QCOMPARE(selected(), std::vector<int>{last});
        QTest::keyClick(w.view(), Qt::Key_Home);
        QCOMPARE(selected(), std::vector<int>{0});
        QTest::keyClick(w.view(), Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(int(selected().size()), last + 1);
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.cell_center(5, table::kColName));
        QTest::keyClick(w.view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(selected(), std::vector<int>{last});
        // The next arrow key goes on from there.
        QTest::keyClick(w.view(), Qt::Key_Up);
        QCOMPARE(selected(), std::vector<int>{last - 1});
        QTest::keyClick(w.view(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(selected(), std::vector<int>{0});
        QTest::keyClick(w.view(), Qt::Key_Down);
        QCOMPARE(selected(), std::vector<int>{1});
        QTest::keyClick(w.view(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(int(selected().size()), last);
        QCOMPARE(selected().front(), 1);

        // A page: the view shows fewer rows than the table holds.
        w.win.resize(1000, 300);
        QApplication::processEvents();
        QTest::keyClick(w.view(), Qt::Key_Home);
        QTest::keyClick(w.view(), Qt::Key_PageDown);
        const std::vector<int> paged = selected();
        QCOMPARE(int(paged.size()), 1);
        QVERIFY(paged.front() > 1);
        QTest::keyClick(w.view(), Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(int(selected().size()), paged.front() + 1);
        QTest::keyClick(w.view(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(selected(), paged);
    }

    // New gives the columns their first widths, not the widths of their
    // titles over an empty table; the last column reaches the right edge.
    void newKeepsTheColumnWidths() {
        Window w;
        w.app.settings().set_flag(app::Flag::AutoColumn, true);
        w.open(kSample);
        QApplication::processEvents();
        QHeaderView* h = w.view()->horizontalHeader();
        QCOMPARE(h->sectionViewportPosition(table::kColMemo) + h->sectionSize(table::kColMemo),
                 w.view()->viewport()->width());
        w.win.run_command(cmd::kNew);
        QApplication::processEvents();
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.view()->columnWidth(table::kColName), 200);
        QCOMPARE(w.view()->columnWidth(table::kColLatitude), 100);
        QCOMPARE(w.view()->columnWidth(table::kColPhone), 150);
    }

    // A save the window did not start (the automatic one) reaches the
    // toolbar at the next refresh; disabled buttons are drawn greyed.
    void toolbarFollowsSavesAndShowsDisabledButtons() {
        QTemporaryDir dir;
        const QString path = copy_of_sample(dir, QStringLiteral("a.ov2"));
        QVERIFY(!path.isEmpty());
        Window w;
        w.open(path);
        QTest::keyClick(w.view(), Qt::Key_Delete);
        QToolButton* save = w.win.tool_bar()->button_for(w.win.action(cmd::kSave));
        QVERIFY(save->isEnabled());
        QCOMPARE(w.app.save(), app::SaveOutcome::Saved);
        w.win.refresh_now();
        QVERIFY(!save->isEnabled());

        for (int i = 0; i < gui::kImageCount; ++i) {
            const QIcon icon = gui::toolbar_icon(i);
            const qint64 normal = alpha_sum(icon.pixmap(16, QIcon::Normal));
            const qint64 disabled = alpha_sum(icon.pixmap(16, QIcon::Disabled));
            QVERIFY2(normal > 0 && disabled * 2 < normal, qPrintable(QString::number(i)));
        }
        const QImage off = save->grab().toImage();
        QTest::keyClick(w.view(), Qt::Key_Delete);
        w.win.refresh_now();
        QVERIFY(save->isEnabled());
        QVERIFY(save->grab().toImage() != off);
    }

    // The toolbar-buttons dialog cannot be closed by any way (Close, Esc,
    // the title bar's close box) while no command button remains, and both
    // lists show their labels whole.
    void toolbarDialogKeepsACommandButton() {
        Window w;
        gui::ToolbarDialog dlg(w.app.settings(), &w.win);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* current = dlg.findChild<QListWidget*>(QStringLiteral("currentButtons"));
        auto* available = dlg.findChild<QListWidget*>(QStringLiteral("availableButtons"));
        auto* close = dlg.findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(current && available && close);
        for (QListWidget* list : {available, current}) {
            QVERIFY2(!list->horizontalScrollBar()->isVisible(), qPrintable(list->objectName()));
            QVERIFY2(list->sizeHintForColumn(0) <= list->viewport()->width(),
                     qPrintable(list->objectName()));
        }
        auto* remove = dlg.findChild<QPushButton*>(QStringLiteral("removeButton"));
        while (current->count() > 0) {
            current->setCurrentRow(0);
            QTest::mouseClick(remove, Qt::LeftButton);
        }
        QCOMPARE(w.app.settings().toolbar_button.value_or("absent"), std::string());
        QVERIFY(!close->isEnabled());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.close());
        QVERIFY(dlg.isVisible());
        dlg.reject();
        QVERIFY(dlg.isVisible());

        // A separator alone is not enough; one command button is.
        available->setCurrentRow(0);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("addButton")), Qt::LeftButton);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        available->setCurrentRow(1);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("addButton")), Qt::LeftButton);
        QVERIFY(close->isEnabled());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    // The table font dialog chooses the text colour too: Apply shows it in
    // the table at once and Cancel afterwards keeps it; there is no script
    // choice, and strike-out and underline cannot be chosen.
    void tableFontDialogSetsTheTextColour() {
        Window w;
        w.open(kSample);
        const QColor red(0xFF, 0, 0);
        const QColor blue(0, 0, 0xFF);
        QColor after_apply;
        bool open_after_apply = false;
        int combos = -1;
        int checkable = -1;
        bool found = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dlg = qobject_cast<gui::FontDialog*>(modal);
            found = dlg != nullptr;
            if (!dlg) {
                if (modal) modal->close();
                return;
            }
            combos = static_cast<int>(dlg->findChildren<QComboBox*>().size());
            checkable = 0;
            for (QCheckBox* box : dlg->findChildren<QCheckBox*>()) checkable += box->isEnabled();
            auto* colours = dlg->findChild<QComboBox*>(QStringLiteral("colours"));
            colours->setCurrentIndex(colours->findData(red));
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("applyButton")),
                              Qt::LeftButton);
            after_apply = w.view()->palette().color(QPalette::Text);
            open_after_apply = dlg->isVisible();
            colours->setCurrentIndex(colours->findData(blue));
            dlg->reject();
        });
        w.win.run_command(cmd::kTableFont);
        QVERIFY(found);
        QCOMPARE(combos, 1);
        QCOMPARE(checkable, 0);
        QCOMPARE(after_apply, red);
        QVERIFY(open_after_apply);
        QCOMPARE(w.view()->palette().color(QPalette::Text), red);
        QCOMPARE(w.app.settings().font.color, 0x000000FFu);
    }

    // The toolbar's colour dialog has Apply, which colours the toolbar at
    // once; Cancel afterwards keeps the settings (colour and custom colours)
    // as they were. The dialog's own buttons leave the access key A to Apply.
    void toolbarColourDialogAppliesAndCancelWritesNothing() {
        Window w;
        const std::uint32_t before = w.app.settings().toolbar_bkgnd;
        const auto custom_before = w.app.settings().custom_colours;
        const QColor applied(0x12, 0x34, 0x56);
        QColor shown;
        QStringList texts;
        bool found = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dlg = qobject_cast<QColorDialog*>(modal);
            auto* apply =
                modal ? modal->findChild<QPushButton*>(QStringLiteral("applyButton")) : nullptr;
            found = dlg && apply;
            if (!found) {
                if (modal) modal->close();
                return;
            }
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) texts << b->text();
            dlg->setCurrentColor(applied);
            QTest::mouseClick(apply, Qt::LeftButton);
            shown = w.win.tool_bar()->background();
            QColorDialog::setCustomColor(0, QColor(0xAB, 0xCD, 0xEF));
            dlg->reject();
        });
        w.win.run_command(cmd::kToolbarBackground);
        QVERIFY(found);
        QCOMPARE(texts.filter(QStringLiteral("&A"), Qt::CaseInsensitive),
                 QStringList{gui::tr_id(str::kButtonApply)});
        QCOMPARE(shown, applied);
        QCOMPARE(w.app.settings().toolbar_bkgnd, before);
        // Cancel puts the stored colour back on the toolbar.
        QCOMPARE(to_bgr_value(w.win.tool_bar()->background()), before);
        QVERIFY(w.app.settings().custom_colours == custom_before);
    }

    // The menu key acts as a right-click at the pointer: the header strip's
    // menu over the header, the toolbar's menu over the toolbar, also over a
    // disabled button; a right-click on a disabled button shows the
    // toolbar's menu as well.
    void menuKeyAndDisabledButtonsShowTheMenuUnderThePointer() {
        Window w;
        w.open(kSample);
        w.win.refresh_now();
        w.view()->setFocus();
        QToolButton* save = w.win.tool_bar()->button_for(w.win.action(cmd::kSave));
        QToolButton* fresh = w.win.tool_bar()->button_for(w.win.action(cmd::kNew));
        QVERIFY(save && !save->isEnabled() && fresh && fresh->isEnabled());
        QWidget* header = w.view()->horizontalHeader()->viewport();
        const QPoint in_header =
            QPoint(w.view()->horizontalHeader()->sectionViewportPosition(1) + 5, 5);
        const auto is_toolbar_menu = [&](QMenu* m) {
            return m && m->actions().contains(w.win.action(cmd::kLargeToolbar));
        };
        const auto popup_after = [](const std::function<void()>& act) {
            QMenu* seen = nullptr;
            QTimer::singleShot(0, [&] {
                seen = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (seen) seen->close();
            });
            act();
            QApplication::processEvents();
            return seen;
        };
        const auto menu_key_over = [&](QWidget* over, const QPoint& local) {
            QCursor::setPos(over->mapToGlobal(local));
            return popup_after([&] {
                QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(),
                                      w.view()->mapToGlobal(QPoint()));
                QApplication::sendEvent(w.view(), &key);
            });
        };
        QCOMPARE(menu_key_over(header, in_header), w.win.header_menu());
        QVERIFY(is_toolbar_menu(menu_key_over(fresh, fresh->rect().center())));
        QVERIFY(is_toolbar_menu(menu_key_over(save, save->rect().center())));
        QCOMPARE(menu_key_over(w.view()->viewport(), w.cell_center(0, 0)), w.win.list_menu());

        QWidget* top = &w.win;
        const QPoint on_save = save->mapTo(top, save->rect().center());
        QVERIFY(is_toolbar_menu(popup_after([&] {
            QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, on_save);
        })));
    }

    // Names that differ in letter case are two recent files; long paths are
    // shortened in the middle; Save from the unsaved-work question restarts
    // the automatic save's timer.
    void recentFilesAndTheSaveFromTheQuestion() {
        QTemporaryDir dir;
        const QString upper = copy_of_sample(dir, QStringLiteral("Case.ov2"));
        const QString lower = copy_of_sample(dir, QStringLiteral("case.ov2"));
        const QString deep_dir = dir.filePath(QString(90, QLatin1Char('d')) + QStringLiteral("/") +
                                              QString(90, QLatin1Char('e')));
        QVERIFY(QDir().mkpath(deep_dir));
        const QString deep = deep_dir + QStringLiteral("/deep.ov2");
        QVERIFY(QFile::copy(kSample, deep));
        QFile(deep).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        Window w;
        w.app.settings().set_flag(app::Flag::BackupFile, true);
        w.open(upper);
        w.open(lower);
        QCOMPARE(w.win.recent_actions().size(), std::size_t{2});
        QVERIFY(w.win.recent_actions()[0]->text().endsWith(QStringLiteral("/case.ov2")));
        QVERIFY(w.win.recent_actions()[1]->text().endsWith(QStringLiteral("/Case.ov2")));
        w.open(deep);
        const QString shown = w.win.recent_actions()[0]->text();
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.endsWith(QStringLiteral("deep.ov2")),
                 qPrintable(shown));
        QVERIFY(shown.size() < deep.size());

        QTest::keyClick(w.view(), Qt::Key_Delete);
        QVERIFY(w.app.dirty());
        const int restarts = w.win.auto_save_restarts();
        ScriptedPrompts prompts;
        prompts.answers = {PromptAnswer::Yes};
        w.win.run_command(cmd::kNew);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgSaveCurrentFile});
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.win.auto_save_restarts(), restarts + 1);
    }

    // With a picker's list open, Enter commits, Esc cancels and Tab moves on
    // at once; a double-click opens the picker with its list open.
    void pickerKeysActWithTheListOpen() {
        Window w;
        ScriptedPrompts prompts;  // the message of its row without a name
        w.open(kPhonebook);
        gui::CellEditor* ed = w.win.cell_editor();
        gui::CellPicker* picker = ed->picker();
        auto open_picker = [&] {
            double_click(w.view()->viewport(), w.cell_center(0, table::kColMemo));
            QVERIFY(ed->active());
            QCOMPARE(ed->column(), int(table::kColMemo));
            QVERIFY(picker->view()->isVisible());
        };
        const QString before = w.cell(0, table::kColMemo);

        open_picker();
        QTest::keyClick(picker->view(), Qt::Key_Escape);
        QVERIFY(!ed->active());
        QVERIFY(!picker->view()->isVisible());
        QCOMPARE(w.cell(0, table::kColMemo), before);

        // Moves the list's highlight one item and returns that item's text.
        auto move_highlight = [&] {
            const int at = picker->currentIndex();
            const bool down = at + 1 < picker->count();
            QTest::keyClick(picker->view(), down ? Qt::Key_Down : Qt::Key_Up);
            return picker->itemText(down ? at + 1 : at - 1);
        };
        open_picker();
        const QString chosen = move_highlight();
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QVERIFY(!ed->active());
        QCOMPARE(w.cell(0, table::kColMemo), chosen);

        // Tab takes the highlighted item and goes on to the next column.
        open_picker();
        const QString tabbed = move_highlight();
        QTest::keyClick(picker->view(), Qt::Key_Tab);
        QVERIFY(ed->active());
        QCOMPARE(ed->column(), int(table::kColName));
        QVERIFY(!picker->isVisible());
        QCOMPARE(w.cell(0, table::kColMemo), tabbed);
        QTest::keyClick(ed->line_edit(), Qt::Key_Escape);
        QVERIFY(!ed->active());
    }

    // A click on the menu bar over a value the editor refuses: the message,
    // no menu, and the editor keeps its text and the focus.
    void refusedCommitKeepsTheMenuClosed() {
        Window w;
        w.open(kSample);
        double_click(w.view()->viewport(), w.cell_center(0, table::kColLatitude));
        gui::CellEditor* ed = w.win.cell_editor();
        QVERIFY(ed->active());
        QLineEdit* line = ed->line_edit();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("95"));
        QMenuBar* bar = w.win.menuBar();
        const QRect file = bar->actionGeometry(w.win.file_menu()->menuAction());
        {
            ScriptedPrompts prompts;
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, file.center());
            QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgBadLatitude});
        }
        QCOMPARE(take_popup(), static_cast<QWidget*>(nullptr));
        QVERIFY(ed->active());
        QCOMPARE(line->text(), QStringLiteral("95"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(line));
        // A good value: the click commits it and opens the menu.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("25"));
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, file.center());
        QVERIFY(!ed->active());
        QCOMPARE(take_popup(), static_cast<QWidget*>(w.win.file_menu()));
        QCOMPARE(w.cell(0, table::kColLatitude), QStringLiteral("25.00000"));
    }

    // F2 edits the column the editor was last in, after Tab moved it there.
    void f2EditsTheColumnLastEdited() {
        Window w;
        w.open(kSample);
        gui::CellEditor* ed = w.win.cell_editor();
        double_click(w.view()->viewport(), w.cell_center(1, table::kColName));
        QTest::keyClick(ed->line_edit(), Qt::Key_Tab);
        QTest::keyClick(ed->line_edit(), Qt::Key_Tab);
        QCOMPARE(ed->column(), int(table::kColLongitude));
        QTest::keyClick(ed->line_edit(), Qt::Key_Return);
        QVERIFY(!ed->active());
        QTest::keyClick(w.view(), Qt::Key_F2);
        QVERIFY(ed->active());
        QCOMPARE(ed->column(), int(table::kColLongitude));
        QTest::keyClick(ed->line_edit(), Qt::Key_Escape);
    }

    // KML and GPX files with tracks but no points: the user is told.
    void fileWithoutPoisIsReported() {
        QTemporaryDir dir;
        struct C {
            const char* name;
            const char* text;
        } cases[] = {
            {"track.gpx",
             "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><name>T</name>"
             "<trkseg><trkpt lat=\"25.0\" lon=\"121.5\"/></trkseg></trk></gpx>"},
            {"line.kml",
             "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
             "<Placemark><name>L</name><LineString><coordinates>121.5,25.0 121.6,25.1"
             "</coordinates></LineString></Placemark><Folder/></Document></kml>"},
        };
        for (const C& c : cases) {
            const QString path = dir.filePath(QLatin1String(c.name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.text);
            f.close();
            Window w;
            ScriptedPrompts prompts;
            w.win.open_path(path);
            QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgNoPoisInFile});
            QVERIFY(prompts.seen[0].text.contains(QFileInfo(path).completeBaseName()));
            QCOMPARE(w.model()->rowCount(), 0);
        }
        // A file with POIs says nothing.
        Window w;
        ScriptedPrompts prompts;
        w.open(kSample);
        QVERIFY(prompts.seen.empty());
    }

    // Part 0 shows one text: a button's help text, not drawn over "Ready"
    // when the file icon comes or goes while it shows; the pointer leaving
    // brings the text back.
    void helpTextIsPartZerosOnlyText() {
        Window w;
        gui::StatusBar* bar = w.win.status();
        QToolButton* open = w.win.tool_bar()->button_for(w.win.action(cmd::kOpen));
        QVERIFY(open);
        const QString ready = bar->text();
        QVERIFY(!ready.isEmpty());
        const QString help = gui::StatusBar::tidy_text(w.win.action(cmd::kOpen)->statusTip());
        QVERIFY(!help.isEmpty() && help != ready);
        hover_help(open);
        QCOMPARE(part0_texts(bar), QStringList{help});
        // As tall as the window makes it: the bar's height changes with it.
        const QPixmap icon = gui::file_icon_pixmap(gui::FileIcon::PoiFile, 24);
        for (const QPixmap& p : {icon, QPixmap(), icon}) {
            bar->set_file_icon(p);
            QApplication::processEvents();
            QCOMPARE(part0_texts(bar), QStringList{help});
        }
        leave_help(open);
        QCOMPARE(part0_texts(bar), QStringList{ready});
    }

    // While a cell is edited, its prompt stays: hovering the toolbar does not
    // replace it. After the edit the buttons' help shows again.
    void toolbarHoverKeepsTheEditPrompt() {
        Window w;
        w.open(kSample);
        gui::StatusBar* bar = w.win.status();
        gui::CellEditor* ed = w.win.cell_editor();
        QToolButton* save = w.win.tool_bar()->button_for(w.win.action(cmd::kSaveAs));
        QVERIFY(save);
        double_click(w.view()->viewport(), w.cell_center(1, table::kColName));
        QVERIFY(ed->active());
        const QString prompt = bar->text();
        QVERIFY(!prompt.isEmpty());
        hover_help(save);
        QCOMPARE(part0_texts(bar), QStringList{prompt});
        leave_help(save);
        QCOMPARE(part0_texts(bar), QStringList{prompt});
        QTest::keyClick(ed->line_edit(), Qt::Key_Escape);
        QVERIFY(!ed->active());
        hover_help(save);
        QCOMPARE(part0_texts(bar),
                 QStringList{gui::StatusBar::tidy_text(w.win.action(cmd::kSaveAs)->statusTip())});
        leave_help(save);
    }

    // A command shows its toolbar button pressed while it runs, whichever
    // way it was started (menu item, key, button) and whichever branch of
    // the window runs it; afterwards the button is up again.
    void buttonIsPressedWhileItsCommandRuns() {
        Window w;
        w.open(kSample);
        QToolButton* open = w.win.tool_bar()->button_for(w.win.action(cmd::kOpen));
        QToolButton* del = w.win.tool_bar()->button_for(w.win.action(cmd::kDeletePoi));
        QVERIFY(open && del);
        {
            bool down_in_dialog = false;
            gui::set_file_dialog_hook([&](const gui::FileDialogRequest&) {
                down_in_dialog = open->isDown();
                return std::optional<gui::FileDialogResult>();
            });
            w.win.action(cmd::kOpen)->trigger();
            QVERIFY(down_in_dialog);
            QVERIFY(!open->isDown());
            down_in_dialog = false;
            open->click();
            QVERIFY(down_in_dialog);
            QVERIFY(!open->isDown());
            gui::set_file_dialog_hook(nullptr);
        }
        // Delete runs in the core (the window's common branch).
        bool down_while_deleting = false;
        const auto note = [&] { down_while_deleting = del->isDown(); };
        const auto c = connect(w.model(), &QAbstractItemModel::rowsRemoved, this, note);
        const auto c2 = connect(w.model(), &QAbstractItemModel::modelReset, this, note);
        const int rows = w.model()->rowCount();
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.cell_center(2, table::kColName));
        QTest::keyClick(w.view(), Qt::Key_Delete);
        disconnect(c);
        disconnect(c2);
        QCOMPARE(w.model()->rowCount(), rows - 1);
        QVERIFY(down_while_deleting);
        QVERIFY(!del->isDown());
    }

    // The chevron's menu names the buttons cut off by their plain names:
    // no access key, no key after a tab; disabled buttons give disabled
    // items, and the chosen item runs its command.
    void chevronMenuShowsPlainNames() {
        Window w;
        if (w.win.tool_bar()->wrap()) w.win.run_command(cmd::kWrapToolbar);
        QVERIFY(!w.win.tool_bar()->wrap());
        w.win.resize(520, 500);
        QApplication::processEvents();
        QToolButton* chevron = w.win.tool_bar()->chevron();
        QVERIFY(chevron->isVisible());
        std::vector<QAction*> hidden;
        for (QAction* a : w.win.tool_bar()->hidden_actions())
            if (a) hidden.push_back(a);
        QVERIFY(!hidden.empty());
        QStringList texts;
        std::vector<bool> enabled;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                texts << a->text();
                enabled.push_back(a->isEnabled());
            }
            menu->close();
        });
        chevron->click();
        QCOMPARE(int(texts.size()), int(hidden.size()));
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            QVERIFY2(!t.contains(QLatin1Char('&')) && !t.contains(QLatin1Char('\t')) &&
                         !t.contains(QLatin1Char('(')) && !t.isEmpty(),
                     qPrintable(t));
            QCOMPARE(bool(enabled[static_cast<std::size_t>(i)]), hidden[static_cast<std::size_t>(i)]->isEnabled());
        }
        // The About item (always enabled) runs its command: its box opens.
        const auto about = std::find(hidden.begin(), hidden.end(), w.win.action(cmd::kAbout));
        QVERIFY(about != hidden.end());
        const QString about_text = texts[static_cast<int>(about - hidden.begin())];
        QString opened;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) {
                if (a->text() == about_text) menu->setActiveAction(a);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || QApplication::activePopupWidget()) return;
            poll.stop();
            opened = box->metaObject()->className();
            box->close();
        });
        poll.start();
        chevron->click();
        QCOMPARE(opened, QStringLiteral("orv::gui::AboutDialog"));
    }

    // Alt pressed and let go alone reaches the menu bar: it takes the focus
    // with its first menu highlighted, and the arrow down opens that menu.
    void altAloneReachesTheMenuBar() {
        Window w;
        QWindow* window = w.win.windowHandle();
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
        QApplication::processEvents();
        QVERIFY(w.win.menuBar()->hasFocus());
        QCOMPARE(w.win.menuBar()->activeAction(), w.win.file_menu()->menuAction());
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(take_popup(), static_cast<QWidget*>(w.win.file_menu()));
    }

    // The stored size is the outer one: a window placed at the foot of the
    // work area ends on it, frame included, and closing writes the outer
    // size back.
    void placementIsTheOuterRectangle() {
        QTemporaryDir dir;
        const std::filesystem::path ini = std::filesystem::path(dir.filePath("orvane.ini").toStdString());
        app::AppState app{app::Settings()};
        gui::MainWindow win(app, gui::MainWindow::Options{ini});
        const QRect area = win.screen()->availableGeometry();
        app::WindowSettings saved;
        saved.left = area.left() + 20;
        saved.top = area.bottom() - 350;
        saved.width = 700;
        saved.height = 5000;  // clamped to the foot of the area
        const app::Placement place = gui::place_at_start(win, saved);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        const QMargins frame = gui::frame_margins(win);
        QVERIFY2(frame.top() > 0 || frame.bottom() > 0, "the platform draws no frame");
        const QRect outer(place.left, place.top, place.width, place.height);
        QCOMPARE(outer.bottom(), area.bottom());
        QCOMPARE(win.frameGeometry(), outer);
        QVERIFY(area.contains(win.frameGeometry()));
        win.store_settings();
        base::IniStore store;
        store.load_file(ini);
        QCOMPARE(store.find_int("Window", "Width").value_or(0), outer.width());
        QCOMPARE(store.find_int("Window", "Height").value_or(0), outer.height());
        QCOMPARE(store.find_int("Window", "Top").value_or(0), outer.top());
    }
};

QTEST_MAIN(EditorShellTest)
#include "editor_shell_test.moc"

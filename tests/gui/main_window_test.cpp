// The desktop program driven through its real main window, offscreen: files
// opened through the Open command, cells edited by typing, rows copied,
// pasted and dragged with the mouse and keys, Save As and reading back,
// command states. Message boxes and file dialogs are answered by hooks.
#include "window_fixture.h"

class MainWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        strings::set_language(strings::Language::En);
        gui::init_icons();
    }

    void opensFileAndShowsRows() {
        Window w;
        ScriptedFiles files;
        files.answers.push_back({kSample, 1});
        QTest::keyClick(w.view(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(files.seen.size(), std::size_t{1});
        QCOMPARE(files.seen[0].title_id, str::kTitleOpen);
        QCOMPARE(files.seen[0].filters.size(), 9);
        QCOMPARE(files.seen[0].filters[0], QStringLiteral("TomTom POI file (*.ov2)"));

        QCOMPARE(w.model()->rowCount(), 22);
        QCOMPARE(w.cell(0, table::kColName), QStringLiteral("Taipei Main Station"));
        QCOMPARE(w.cell(0, table::kColLatitude), QStringLiteral("25.04780"));
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.51700"));
        QCOMPARE(w.cell(0, table::kColPhone), QStringLiteral("02 2371 3558"));
        // Display order: the hidden distance column, name, latitude, longitude.
        QHeaderView* h = w.view()->horizontalHeader();
        QCOMPARE(h->logicalIndex(0), int(table::kColDistance));
        QCOMPARE(h->logicalIndex(1), int(table::kColName));
        QCOMPARE(h->logicalIndex(2), int(table::kColLatitude));
        QCOMPARE(h->logicalIndex(3), int(table::kColLongitude));
        QVERIFY(w.view()->isColumnHidden(table::kColDistance));
        QVERIFY(!w.view()->isColumnHidden(table::kColLongitude));
        QCOMPARE(w.title(), QStringLiteral("sample - Orvane for TomTom"));
        QVERIFY(w.win.status()->counters().contains(QStringLiteral("1 - 1 / 22")));
        QVERIFY(w.view()->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(w.win.recent_actions().size(), std::size_t{1});
        QVERIFY(w.win.recent_actions()[0]->text().contains(QStringLiteral("sample.ov2")));

        // The row without coordinates is drawn in red, the others are not.
        w.view()->scrollTo(w.model()->index(21, 0));
        QApplication::processEvents();
        const QImage shot = w.view()->viewport()->grab().toImage();
        auto red_pixels = [&](int row) {
            const QRect r = w.view()->visualRect(w.model()->index(row, table::kColName));
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
                }
            return n;
        };
        QVERIFY(red_pixels(21) > 20);
        QCOMPARE(red_pixels(20), 0);

        // Dropped files: one at a time, and only of the known kinds.
        ScriptedPrompts prompts;
        w.win.drop_files({kSample, kSample});
        w.win.drop_files({QStringLiteral("/tmp/notes.doc")});
        QCOMPARE(prompts.ids(),
                 (std::vector<int>{str::kMsgOnlyOneFile, str::kMsgUnsupportedExtension}));
        QVERIFY(prompts.seen[1].text.contains(QStringLiteral("notes.doc")));
        QCOMPARE(w.model()->rowCount(), 22);

        // A dropped file over unsaved work: one question, and No opens it.
        QTest::keyClick(w.view(), Qt::Key_Delete);
        QCOMPARE(w.model()->rowCount(), 21);
        QCOMPARE(w.title(), QStringLiteral("sample* - Orvane for TomTom"));
        prompts.seen.clear();
        prompts.answers = {PromptAnswer::No};
        w.win.drop_files({kSample});
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgSaveCurrentFile});
        QCOMPARE(w.model()->rowCount(), 22);
        QCOMPARE(w.title(), QStringLiteral("sample - Orvane for TomTom"));
    }

    void refusesBadCoordinateThenUndoRedo() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("orvane.ini"));
        Window w(gui::MainWindow::Options{ini.toStdString()});
        w.open(kSample);
        double_click(w.view()->viewport(), w.cell_center(0, table::kColLongitude));
        gui::CellEditor* ed = w.win.cell_editor();
        QVERIFY(ed->active());
        QCOMPARE(ed->column(), int(table::kColLongitude));
        QLineEdit* line = ed->line_edit();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("121.51700"));

        // A latitude letter cannot be typed into a longitude...
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("25N"));
        QCOMPARE(line->text(), QStringLiteral("25"));
        // ...and pasted, it is refused when the edit is committed.
        QGuiApplication::clipboard()->setText(QStringLiteral("25N"));
        line->selectAll();
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line->text(), QStringLiteral("25N"));
        {
            ScriptedPrompts prompts;
            QTest::keyClick(line, Qt::Key_Return);
            QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgBadLongitude});
            QCOMPARE(prompts.seen[0].icon, gui::PromptIcon::Information);
            QVERIFY(prompts.seen[0].text.contains(QStringLiteral("[-180, 180]")));
        }
        QVERIFY(ed->active());
        QCOMPARE(line->selectedText(), QStringLiteral("25N"));
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.51700"));
        QVERIFY(!w.app.dirty());

        // A good value goes in, written in the table's notation.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("121.5"));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(!ed->active());
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.50000"));
        QCOMPARE(w.title(), QStringLiteral("sample* - Orvane for TomTom"));

        // Undo and redo by their keys.
        QTest::keyClick(w.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.51700"));
        QCOMPARE(w.title(), QStringLiteral("sample - Orvane for TomTom"));
        QVERIFY(!w.enabled(cmd::kUndo));
        QTest::keyClick(w.view(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.50000"));
        QCOMPARE(w.title(), QStringLiteral("sample* - Orvane for TomTom"));

        // Tab walks the columns in display order: latitude comes before
        // longitude; Shift+Tab walks back.
        double_click(w.view()->viewport(), w.cell_center(1, table::kColName));
        QCOMPARE(ed->column(), int(table::kColName));
        QTest::keyClick(line, Qt::Key_Tab);
        QCOMPARE(ed->column(), int(table::kColLatitude));
        QCOMPARE(line->text(), QStringLiteral("25.03390"));
        QTest::keyClick(line, Qt::Key_Tab);
        QCOMPARE(ed->column(), int(table::kColLongitude));
        QTest::keyClick(line, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(ed->column(), int(table::kColLatitude));
        QCOMPARE(ed->row(), 1);
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(!ed->active());

        // Enter in the table adds a POI and edits its name; Esc takes it away.
        QTest::keyClick(w.view(), Qt::Key_Return);
        QVERIFY(ed->active());
        QCOMPARE(ed->row(), 22);
        QCOMPARE(w.model()->rowCount(), 23);
        QVERIFY(line->text().startsWith(QStringLiteral("New POI ")));
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(!ed->active());
        QCOMPARE(w.model()->rowCount(), 22);
        // Undo still reverses the coordinate change, not the cancelled row.
        w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(w.cell(0, table::kColLongitude), QStringLiteral("121.51700"));

        // The window does not close over a latitude it cannot take...
        double_click(w.view()->viewport(), w.cell_center(1, table::kColLatitude));
        QCOMPARE(ed->column(), int(table::kColLatitude));
        QTest::keyClicks(line, QStringLiteral("95"));
        {
            ScriptedPrompts prompts;
            QVERIFY(!w.win.close());
            QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgBadLatitude});
        }
        QVERIFY(w.win.isVisible());
        QVERIFY(ed->active());
        // ...nor over unsaved work when told to cancel; it closes when told
        // not to save, and leaves its settings behind.
        QTest::keyClick(line, Qt::Key_Escape);
        QTest::keyClick(w.view(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(w.app.dirty());
        {
            ScriptedPrompts prompts;
            prompts.answers = {PromptAnswer::Cancel, PromptAnswer::No};
            QVERIFY(!w.win.close());
            QVERIFY(w.win.isVisible());
            QVERIFY(w.win.close());
            QCOMPARE(prompts.ids(),
                     (std::vector<int>{str::kMsgSaveCurrentFile, str::kMsgSaveCurrentFile}));
            QCOMPARE(prompts.seen[0].buttons, gui::PromptButtons::YesNoCancel);
            QVERIFY(prompts.seen[0].text.contains(QStringLiteral("sample")));
        }
        base::IniStore stored;
        QVERIFY(stored.load_file(ini.toStdString()));
        // The outer width, frame included.
        QCOMPARE(stored.read_int("Window", "Width", 0), w.win.frameGeometry().width());
        QCOMPARE(QString::fromStdString(stored.read_string("Options", "Recent List 1")),
                 QFileInfo(kSample).absoluteFilePath());
    }

    void copiesRowsIntoSecondWindow() {
        Window a;
        a.open(kSample);
        QTest::mouseClick(a.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          a.cell_center(1, table::kColName));
        QTest::mouseClick(a.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          a.cell_center(2, table::kColName));
        QCOMPARE(a.app.table().selected_rows(), (std::vector<int>{1, 2}));
        QTest::keyClick(a.view(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QString::fromLatin1(table::kMimePoi.data())));
        QVERIFY(
            data->text().contains(QStringLiteral("Taipei 101 Observatory\t25.03390\t121.56450")));

        Window b;
        QVERIFY(b.enabled(cmd::kPaste));
        b.win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b.win));
        QTest::keyClick(b.view(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(b.model()->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < table::kColDistance; ++c) QCOMPARE(b.cell(r, c), a.cell(r + 1, c));
        }
        QCOMPARE(b.app.table().selected_rows(), (std::vector<int>{0, 1}));
        QCOMPARE(b.title(), QStringLiteral("Untitled* - Orvane for TomTom"));
        QVERIFY(!a.app.dirty());

        // New asks before the pasted rows go: Cancel keeps them, No drops them.
        ScriptedPrompts prompts;
        prompts.answers = {PromptAnswer::Cancel, PromptAnswer::No};
        QTest::keyClick(b.view(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(b.model()->rowCount(), 2);
        QTest::keyClick(b.view(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(prompts.ids(),
                 (std::vector<int>{str::kMsgSaveCurrentFile, str::kMsgSaveCurrentFile}));
        QCOMPARE(b.model()->rowCount(), 0);
        QCOMPARE(b.title(), QStringLiteral("Untitled - Orvane for TomTom"));
    }

    void dragsRowsToMoveAndCopy() {
        Window w;
        w.open(kSample);
        const QStringList before = column_texts(w, table::kColName);
        // Move row 0 before row 3.
        const QRect row3 = w.view()->visualRect(w.model()->index(3, table::kColName));
        drag_rows(w, 0, QPoint(row3.center().x(), row3.top() + 2), Qt::NoModifier);
        QVERIFY(!w.view()->dragging());
        QStringList moved = before;
        moved.move(0, 2);
        QCOMPARE(column_texts(w, table::kColName), moved);
        QCOMPARE(w.app.table().selected_rows(), std::vector<int>{2});
        QVERIFY(w.app.dirty());
        w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(column_texts(w, table::kColName), before);

        // Dropping a row just below itself does nothing.
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.cell_center(4, table::kColName));
        const QRect row5 = w.view()->visualRect(w.model()->index(5, table::kColName));
        drag_rows(w, 4, QPoint(row5.center().x(), row5.top() + 2), Qt::NoModifier);
        QCOMPARE(column_texts(w, table::kColName), before);
        QVERIFY(!w.app.dirty());
        QVERIFY(!w.enabled(cmd::kUndo));

        // With Ctrl the rows are copied; the copies are selected.
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.cell_center(1, table::kColName));
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          w.cell_center(3, table::kColName));
        const QRect row6 = w.view()->visualRect(w.model()->index(6, table::kColName));
        drag_rows(w, 3, QPoint(row6.center().x(), row6.top() + 2), Qt::ControlModifier);
        QStringList copied = before;
        copied.insert(6, before[3]);
        copied.insert(6, before[1]);
        QCOMPARE(column_texts(w, table::kColName), copied);
        QCOMPARE(w.app.table().selected_rows(), (std::vector<int>{6, 7}));
        QCOMPARE(w.cell(6, table::kColLatitude), w.cell(1, table::kColLatitude));
        w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(column_texts(w, table::kColName), before);
    }

    void savesCsvAndReadsItBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        Window w;
        w.open(kSample);
        ScriptedFiles files;
        files.answers.push_back({out, 7});  // comma-separated text, UTF-8
        w.win.action(cmd::kSaveAs)->trigger();
        QCOMPARE(files.seen.size(), std::size_t{1});
        QCOMPARE(files.seen[0].title_id, str::kTitleSaveAs);
        QCOMPARE(files.seen[0].filters.size(), 16);
        QCOMPARE(files.seen[0].file_name, QStringLiteral("sample"));
        QVERIFY(QFileInfo::exists(out));
        QCOMPARE(w.title(), QStringLiteral("out - Orvane for TomTom"));
        QVERIFY(!w.enabled(cmd::kSave));

        // Read back through another window's Open command.
        Window r;
        files.answers.push_back({out, 1});
        r.win.action(cmd::kOpen)->trigger();
        QCOMPARE(r.model()->rowCount(), 22);
        for (int c = 0; c < table::kColDistance; ++c)
            QCOMPARE(column_texts(r, c), column_texts(w, c));

        // Importing the same rows with the name check on asks about each
        // duplicate until told to leave them all out.
        r.app.settings().set_flag(app::Flag::CheckName, true);
        ScriptedPrompts prompts;
        prompts.answers = {PromptAnswer::Drop, PromptAnswer::DropAll, PromptAnswer::Ok};
        files.answers.push_back({out, 6});
        QTest::keyClick(r.view(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(prompts.seen.size(), std::size_t{3});
        QCOMPARE(prompts.seen[0].buttons, gui::PromptButtons::Duplicate);
        QCOMPARE(prompts.seen[0].text, QStringLiteral("Taipei Main Station"));
        QCOMPARE(prompts.seen[1].text, QStringLiteral("Taipei 101 Observatory"));
        QCOMPARE(prompts.seen[2].string_id, str::kMsgDuplicatesDropped);
        QVERIFY(prompts.seen[2].text.startsWith(QStringLiteral("22 ")));
        QCOMPARE(r.model()->rowCount(), 22);
        QVERIFY(!r.app.dirty());
    }

    // Esc during a long load stops it between records: an import keeps the
    // rows read so far, an open ends in an empty untitled document; the
    // window goes on working, and the Esc does not outlive its load.
    void escStopsALongLoad() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString big = dir.filePath(QStringLiteral("big.ov2"));
        constexpr int kRows = 100000;
        {
            std::vector<table::PoiFields> rows(kRows);
            formats::RowList list;
            for (int i = 0; i < kRows; ++i) {
                const std::string name = "POI " + std::to_string(i);
                rows[i] = table::PoiFields{
                    table::RowText(std::u16string(name.begin(), name.end()), u"", u""), 100000 + i,
                    5000000 + i};
                list.push_back(&rows[i]);
            }
            formats::DocumentFormatState state;
            formats::WriteContext ctx;
            ctx.state = &state;
            base::StringSink out;
            QVERIFY(formats::write_rows(formats::kOv2, list, ctx, out).ok());
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(out.out.data(), static_cast<qint64>(out.out.size())),
                     static_cast<qint64>(out.out.size()));
        }
        auto post_esc = [](QWidget* to) {
            QCoreApplication::postEvent(
                to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };

        Window w;
        ScriptedPrompts prompts;
        ScriptedFiles files;
        files.answers.push_back({big, 1});
        post_esc(w.view());
        w.win.run_command(cmd::kImport);
        const int kept = w.app.table().size();
        QVERIFY2(kept > 0 && kept < kRows, qPrintable(QString::number(kept)));
        QCOMPARE(w.model()->rowCount(), kept);
        QCOMPARE(w.cell(kept - 1, table::kColName), QStringLiteral("POI %1").arg(kept - 1));
        QVERIFY(prompts.seen.empty());
        QVERIFY(w.app.dirty());

        // Open, discarding the imported rows when asked.
        prompts.answers = {PromptAnswer::No};
        post_esc(w.view());
        QVERIFY(!w.win.open_path(big));
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgSaveCurrentFile});
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(w.app.file().path.empty());
        QCOMPARE(w.title(), QStringLiteral("Untitled - Orvane for TomTom"));

        // Usable: no wait cursor or progress bar left, and the whole file
        // opens when nobody presses Esc.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!w.win.status()->progress_visible());
        QVERIFY(w.win.open_path(big));
        QCOMPARE(w.model()->rowCount(), kRows);
        QCOMPARE(w.cell(kRows - 1, table::kColName), QStringLiteral("POI %1").arg(kRows - 1));
        QVERIFY(w.enabled(cmd::kSelectAll));
        QCOMPARE(prompts.seen.size(), std::size_t{1});
    }

    // Hidden bars come back: their keys work while the menu bar is hidden,
    // and a right-click on a free part of the window (here the status bar)
    // shows the window menu with the three bars.
    void hiddenBarsComeBack() {
        Window w;
        struct Bar {
            int id;
            QWidget* widget;
            Qt::Key key;
        } bars[] = {{cmd::kShowMenuBar, w.win.menuBar(), Qt::Key_M},
                    {cmd::kShowToolbar, w.win.tool_bar(), Qt::Key_T},
                    {cmd::kShowStatusBar, w.win.status(), Qt::Key_S}};
        for (const Bar& b : bars) {
            QVERIFY(b.widget->isVisible());
            w.win.action(b.id)->trigger();
            QVERIFY(!b.widget->isVisible());
        }
        for (const Bar& b : bars) {
            QTest::keyClick(w.view(), b.key, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY2(b.widget->isVisible(), qPrintable(QString::number(b.id)));
        }

        // The window menu, on a right-click of the status bar.
        w.win.action(cmd::kShowMenuBar)->trigger();
        QVERIFY(!w.win.menuBar()->isVisible());
        QStringList texts;
        QList<bool> checked;
        QWidget* shown = nullptr;
        QTimer::singleShot(0, this, [&] {
            shown = QApplication::activePopupWidget();
            if (auto* menu = qobject_cast<QMenu*>(shown)) {
                for (QAction* a : menu->actions()) {
                    texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
                    checked << a->isChecked();
                }
                menu->close();
            }
        });
        QWidget* status = w.win.status();
        const QPoint at(status->width() / 2, status->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, status->mapToGlobal(at));
        QApplication::sendEvent(status, &click);
        QCOMPARE(shown, static_cast<QWidget*>(w.win.window_menu()));
        QCOMPARE(texts.mid(0, 4),
                 (QStringList{QStringLiteral("Show Menu Bar"), QStringLiteral("Show Toolbar"),
                              QStringLiteral("Show Status Bar"), QStringLiteral("|")}));
        QCOMPARE(checked.mid(0, 3), (QList<bool>{false, true, true}));
        // Its first item brings the menu bar back.
        w.win.window_menu()->actions().front()->trigger();
        QVERIFY(w.win.menuBar()->isVisible());
        QVERIFY(w.app.settings().flag(app::Flag::ShowMenuBar));
    }

    // Unsaved work in an untitled document: Yes runs Save As through the
    // window's own dialog before the next file opens; cancelling it stops.
    void unsavedUntitledWorkGoesThroughSaveAs() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("kept.ov2"));
        Window w;
        ScriptedPrompts prompts;
        ScriptedFiles files;
        files.answers.push_back({kSample, 1});
        w.win.run_command(cmd::kImport);  // rows in an untitled document
        QVERIFY(w.app.dirty());
        QVERIFY(w.app.file().path.empty());

        prompts.answers = {PromptAnswer::Yes};  // save first: the dialog is cancelled
        QVERIFY(!w.win.open_path(kPhonebook));
        QCOMPARE(files.seen.size(), std::size_t{2});
        QCOMPARE(files.seen[1].title_id, str::kTitleSaveAs);
        QVERIFY(w.app.dirty());

        prompts.answers = {PromptAnswer::Yes};
        files.answers.push_back({out, 1});
        QVERIFY(w.win.open_path(kPhonebook));
        // The phonebook's row without a name is skipped, and the user told.
        QCOMPARE(prompts.ids(), (std::vector<int>{str::kMsgSaveCurrentFile,
                                                  str::kMsgSaveCurrentFile,
                                                  str::kMsgNamelessSkipped}));
        QVERIFY(QFileInfo::exists(out));
        QCOMPARE(w.app.table().kind(), table::TableKind::Phonebook);
        Window back;
        back.open(out);
        QCOMPARE(back.model()->rowCount(), 22);
    }

    void commandStatesFollowTheTable() {
        Window w;
        for (int id : {cmd::kSave, cmd::kSaveAs, cmd::kExport, cmd::kUndo, cmd::kDeletePoi,
                       cmd::kCut, cmd::kCopy, cmd::kEditPoi, cmd::kSelectAll, cmd::kMoveUp}) {
            QVERIFY2(!w.enabled(id), qPrintable(QString::number(id)));
        }
        for (int id : {cmd::kNew, cmd::kOpen, cmd::kAddPoi, cmd::kAbout, cmd::kShowDistance})
            QVERIFY2(w.enabled(id), qPrintable(QString::number(id)));
        // The toolbar's buttons show the same states.
        QVERIFY(!w.win.tool_bar()->button_for(w.win.action(cmd::kDeletePoi))->isEnabled());

        w.open(kSample);  // the first row is selected
        for (int id : {cmd::kSaveAs, cmd::kExport, cmd::kInsertPoi, cmd::kEditPoi, cmd::kDeletePoi,
                       cmd::kCopy, cmd::kCopyCoordinates, cmd::kMoveDown, cmd::kSortAscending,
                       cmd::kLngFirst}) {
            QVERIFY2(w.enabled(id), qPrintable(QString::number(id)));
        }
        QVERIFY(!w.enabled(cmd::kSave));
        QVERIFY(!w.enabled(cmd::kMoveUp));
        QVERIFY(!w.win.action(cmd::kLngFirst)->isChecked());
        QVERIFY(w.win.tool_bar()->button_for(w.win.action(cmd::kDeletePoi))->isEnabled());

        // Two rows selected: no single-row commands.
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          w.cell_center(1, table::kColName));
        QCOMPARE(w.app.table().selected_count(), 2);
        QVERIFY(!w.enabled(cmd::kInsertPoi));
        QVERIFY(!w.enabled(cmd::kEditPoi));
        QVERIFY(!w.enabled(cmd::kCopyCoordinates));
        QVERIFY(w.enabled(cmd::kDeletePoi));

        // Longitude first from the header menu's command.
        w.win.action(cmd::kLngFirst)->trigger();
        QCOMPARE(w.view()->horizontalHeader()->logicalIndex(2), int(table::kColLongitude));
        QVERIFY(w.win.action(cmd::kLngFirst)->isChecked());

        // A phonebook has no coordinates: their columns and commands go. Its
        // row without a name is skipped, and the user told.
        ScriptedPrompts prompts;
        w.open(kPhonebook);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgNamelessSkipped});
        QCOMPARE(w.app.table().kind(), table::TableKind::Phonebook);
        QVERIFY(w.view()->isColumnHidden(table::kColLongitude));
        QVERIFY(w.view()->isColumnHidden(table::kColLatitude));
        QCOMPARE(w.model()->headerData(table::kColMemo, Qt::Horizontal).toString(),
                 QStringLiteral("Icon"));
        QVERIFY(w.model()->rowCount() > 0);
        QVERIFY(!w.enabled(cmd::kCopyCoordinates));
        QVERIFY(!w.enabled(cmd::kLngFirst));
        QVERIFY(!w.enabled(cmd::kShowDistance));
        QVERIFY(w.enabled(cmd::kCopy));
    }

    // Every menu is built from the command table's description: its items,
    // separators and check marks, with the recent files in their place.
    void menusFollowTheCommandTable() {
        Window w;
        w.open(kSample);
        QCOMPARE(w.win.recent_actions().size(), std::size_t{1});
        struct Built {
            QMenu* menu;
            std::span<const int> items;
        };
        std::vector<Built> built;
        const QList<QAction*> bar = w.win.menuBar()->actions();
        QCOMPARE(bar.size(), qsizetype(app::menu_bar().size()));
        for (std::size_t i = 0; i < app::menu_bar().size(); ++i) {
            built.push_back({bar[qsizetype(i)]->menu(), app::menu_items(app::menu_bar()[i])});
        }
        built.push_back({w.win.header_menu(), app::context_menu(app::ContextMenu::Header)});
        built.push_back({w.win.list_menu(), app::context_menu(app::ContextMenu::ListView)});
        built.push_back({w.win.findChild<QMenu*>(QStringLiteral("toolbarMenu")),
                         app::context_menu(app::ContextMenu::Toolbar)});
        built.push_back({w.win.window_menu(), app::context_menu(app::ContextMenu::Window)});
        for (const Built& b : built) {
            QVERIFY(b.menu != nullptr);
            // The description with the one recent file and its separator.
            QList<int> expected;
            for (int id : b.items) {
                expected << id;
                if (id == app::kMenuRecentFiles) expected << app::kMenuSeparator;
            }
            QList<int> items;
            for (QAction* a : b.menu->actions()) {
                if (a->isSeparator()) {
                    items << app::kMenuSeparator;
                } else if (a->objectName().startsWith(QStringLiteral("recent"))) {
                    items << app::kMenuRecentFiles;
                } else {
                    const int id = a->data().toInt();
                    items << id;
                    const app::CommandInfo* info = app::find_command(id);
                    QVERIFY(info != nullptr);
                    QCOMPARE(a->isCheckable(), info->checkable);
                }
            }
            QCOMPARE(items, expected);
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

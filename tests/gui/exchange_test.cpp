// The exchange with the route editor (the fake one, orvane-routesim) and
// with another running editor (exchange_peer, the program's own window in a
// process of its own), over real sockets and shared memory.
#include <QDialog>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include "app/exchange.h"
#include "gui/window_exchange.h"
#include "window_fixture.h"

namespace {

// A child program spoken to and heard by lines.
struct Child {
    QProcess process;
    QStringList lines;
    QByteArray pending;

    void start(const QString& program, const QStringList& args) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            pending += process.readAllStandardOutput();
            int nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
            }
        });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
    }
    ~Child() {
        if (process.state() == QProcess::NotRunning) return;
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(3000);
    }
    // Waits for a line that starts with `head`; its index, or -1.
    int wait_for(const QString& head, int from = 0, int timeout_ms = 10000) {
        int found = -1;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = from; i < lines.size(); ++i) {
                    if (lines[i].startsWith(head)) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            timeout_ms);
        return found;
    }
    // Sends a command and returns the lines it printed before "done".
    QStringList call(const QString& command) {
        const int from = lines.size();
        process.write(command.toUtf8() + '\n');
        const int done = wait_for(QStringLiteral("done"), from, 15000);
        if (done < 0) return {QStringLiteral("no answer")};
        return lines.mid(from, done - from);
    }
    QStringList records_after(int index) const {
        QStringList out;
        for (int i = index + 1; i < lines.size() && lines[i].startsWith(QLatin1String("record"));
             ++i)
            out << lines[i].mid(7);
        return out;
    }
};

QString write_file(QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// The window taking part in the exchange, at the top left of the screen.
struct ExchangeWindow : Window {
    explicit ExchangeWindow(const QString& dir) : Window(options(dir)) {
        win.move(0, 0);
        (void)QTest::qWaitFor([this] { return win.pos() == QPoint(0, 0); }, 5000);
    }
    static gui::MainWindow::Options options(const QString& dir) {
        gui::MainWindow::Options o;
        o.exchange = true;
        o.exchange_dir = dir;
        return o;
    }
    void select(std::initializer_list<int> rows) {
        app.table().select_all(false);
        for (int r : rows) app.table().select(r, true);
        view()->sync_selection_from_core();
    }
    // The screen point of a row's top part in the table.
    QPoint row_point(int row) {
        const QRect r = view()->visualRect(model()->index(row, table::kColName));
        return view()->viewport()->mapToGlobal(QPoint(r.center().x(), r.top() + 2));
    }
    // Drags the selected rows from `row` to a screen point and releases them there.
    void drag_to(int row, const QPoint& global, Qt::KeyboardModifiers keys) {
        drag_rows(*this, row, view()->viewport()->mapFromGlobal(global), keys);
    }
};

QString routesim() {
    return QStringLiteral(ORVANE_ROUTESIM);
}

// The record a row becomes on the way out: name, plain degrees, phone, memo.
QString record_of(Window& w, int row, bool five) {
    const table::PoiRow& r = w.app.table().row(row);
    QStringList f{QString::fromStdU16String(std::u16string(r.name())),
                  QString::asprintf("%.5f", r.fields.lon / 100000.0),
                  QString::asprintf("%.5f", r.fields.lat / 100000.0)};
    if (five)
        f << QString::fromStdU16String(std::u16string(r.phone()))
          << QString::fromStdU16String(std::u16string(r.memo()));
    return f.join(QLatin1Char('\t'));
}

// The window with the sample file, the answers to its messages, and a
// route editor or another editor beside it.
struct Scene {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ExchangeWindow w{dir.path()};
    QStringList before;  // the names as the sample has them
    Child editor;

    Scene() {
        w.open(kSample);
        before = column_texts(w, table::kColName);
    }
    // Starts the fake route editor with these options besides the folder.
    bool start_route_editor(const QStringList& options = {}) {
        editor.start(routesim(), QStringList{QStringLiteral("--dir"), dir.path()} + options);
        return editor.wait_for(QStringLiteral("listening")) >= 0;
    }
    // Gives the route editor a command; the index of the first line starting
    // with `head` that it printed afterwards, or -1.
    int tell(const QString& command, const QString& head, int timeout_ms = 10000) {
        const int from = editor.lines.size();
        editor.process.write(command.toUtf8() + '\n');
        return editor.wait_for(head, from, timeout_ms);
    }
    QStringList names() { return column_texts(w, table::kColName); }
};

}  // namespace

class ExchangeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void addToRouteSendsTheSelectedRows() {
        Scene x;
        x.w.select({1, 3});
        QVERIFY(!x.w.enabled(cmd::kAddRoute));  // no route editor yet

        QVERIFY(x.start_route_editor());
        QTRY_VERIFY(x.w.enabled(cmd::kAddRoute));
        x.w.win.action(cmd::kAddRoute)->trigger();
        const int at = x.editor.wait_for(QStringLiteral("route "));
        QVERIFY(at >= 0);
        QCOMPARE(x.editor.lines[at], QStringLiteral("route 2"));
        QCOMPARE(x.editor.records_after(at),
                 (QStringList{record_of(x.w, 1, false), record_of(x.w, 3, false)}));
        QVERIFY(x.prompts.ids().empty());
        QVERIFY(!x.w.app.dirty());
        x.editor.process.closeWriteChannel();  // it ends
        QTRY_VERIFY(!x.w.enabled(cmd::kAddRoute));

        // A route editor whose table is not an ordinary list refuses.
        Child second;
        second.start(routesim(), {QStringLiteral("--dir"), x.dir.path(), QStringLiteral("--answer"),
                                  QStringLiteral("2")});
        QVERIFY(second.wait_for(QStringLiteral("listening")) >= 0);
        QTRY_VERIFY(x.w.enabled(cmd::kAddRoute));
        x.w.win.action(cmd::kAddRoute)->trigger();
        QCOMPARE(x.prompts.ids(), std::vector<int>{str::kMsgSiblingBusy});
        QVERIFY(second.wait_for(QStringLiteral("ask 2")) >= 0);
        QCOMPARE(second.wait_for(QStringLiteral("route"), 0, 200), -1);

        // One that ends without a word in between: the command still looks
        // available, the question finds nobody.
        second.process.kill();
        second.process.waitForFinished(3000);
        QVERIFY(x.w.enabled(cmd::kAddRoute));
        x.w.win.action(cmd::kAddRoute)->trigger();
        QCOMPARE(x.prompts.ids(), (std::vector<int>{str::kMsgSiblingBusy, str::kMsgSiblingBusy}));
        QVERIFY(!x.w.enabled(cmd::kAddRoute));
    }

    void routeBlocksFromTheRouteEditorGoInAtTheSelection() {
        Scene x;
        QVERIFY(x.start_route_editor());
        Window& w = x.w;
        x.w.select({3});
        const QString route = write_file(
            x.dir, QStringLiteral("route.tsv"),
            QStringLiteral("Stop one\t121.5\t25.25\nStop two\t-73.98571\t40.7484\n").toUtf8());
        QVERIFY(x.tell(QStringLiteral("route ") + route, QStringLiteral("sent 0")) >= 0);
        QTRY_COMPARE(w.model()->rowCount(), x.before.size() + 2);
        QCOMPARE(w.cell(3, table::kColName), QStringLiteral("Stop one"));
        QCOMPARE(w.cell(4, table::kColName), QStringLiteral("Stop two"));
        QCOMPARE(w.app.table().row(4).fields.lon, -7398571);
        QCOMPARE(w.app.table().selected_rows(), (std::vector<int>{3, 4}));
        QVERIFY(w.app.dirty());
        QVERIFY(x.prompts.ids().empty());
        w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(x.names(), x.before);

        // With Check Name on, a name the list has already is left out and
        // the number of those is reported.
        w.app.settings().set_flag(app::Flag::CheckName, true);
        x.w.select({});
        const QString dup = write_file(x.dir, QStringLiteral("dup.tsv"),
                                       (x.before[0] + QStringLiteral("\t1\t2\nFresh\t3\t4\n")).toUtf8());
        x.tell(QStringLiteral("route ") + dup, QStringLiteral("sent"));
        QTRY_COMPARE(x.prompts.ids(), std::vector<int>{str::kMsgDuplicatesDropped});
        QVERIFY(x.prompts.seen[0].text.contains(QLatin1Char('1')));
        QCOMPARE(w.model()->rowCount(), x.before.size() + 1);
        QCOMPARE(w.cell(x.before.size(), table::kColName), QStringLiteral("Fresh"));

        // A block whose last name runs to the end of the memory without its
        // end: the whole records before it arrive, nothing is read beyond.
        QByteArray raw;
        for (const char* s : {"Whole", "1", "2", "Cut short"}) {
            for (const char* c = s; *c; ++c) raw.append(*c).append('\0');
            if (std::string_view(s) != "Cut short") raw.append(2, '\0');
        }
        const int rows_now = w.model()->rowCount();
        x.w.select({});
        x.tell(QStringLiteral("rawroute ") + write_file(x.dir, QStringLiteral("raw.bin"), raw),
               QStringLiteral("sent"));
        QTRY_COMPARE(w.model()->rowCount(), rows_now + 1);
        QCOMPARE(w.cell(rows_now, table::kColName), QStringLiteral("Whole"));

        // A block that starts with an empty string brings nothing and says nothing.
        QVERIFY(x.tell(QStringLiteral("rawroute ") +
                           write_file(x.dir, QStringLiteral("empty.bin"), QByteArray(2, '\0')),
                       QStringLiteral("sent 0")) >= 0);
        QTest::qWait(50);
        QCOMPARE(w.model()->rowCount(), rows_now + 1);
        QCOMPARE(x.prompts.ids().size(), std::size_t{1});

        // While a command of the window runs (a dialog of it is open), the
        // window is busy and the route editor is told so.
        bool refused = false;
        auto seen = when_open<QDialog>(&w.win, [&](QDialog* dlg) {
            refused = x.tell(QStringLiteral("route ") + route, QStringLiteral("refused 1")) >= 0;
            dlg->reject();
        });
        w.win.run_command(cmd::kPreferences);
        QVERIFY(*seen);
        QVERIFY(refused);
        QCOMPARE(w.model()->rowCount(), rows_now + 1);

        // A phonebook takes no route: read without asking, it answers 2.
        w.app.table().set_kind(table::TableKind::Phonebook);
        QVERIFY(x.tell(QStringLiteral("bareread"), QStringLiteral("sent 2")) >= 0);
        w.app.table().set_kind(table::TableKind::Ordinary);

        // Told to read when there is nothing to read: 14478, and no change.
        QVERIFY(x.tell(QStringLiteral("bareread"), QStringLiteral("sent 14478")) >= 0);
        QTRY_COMPARE(x.prompts.ids(), (std::vector<int>{str::kMsgDuplicatesDropped,
                                                        str::kMsgReceiveMemoryError}));
        QCOMPARE(w.model()->rowCount(), rows_now + 1);
    }

    void requestsThatAreNotOursAreCutOff() {
        Scene x;
        const QString socket = x.w.win.exchange()->socket();
        QVERIFY(!socket.isEmpty());
        for (const QByteArray& junk :
             {QByteArray("HELLO\n"), QByteArray("APP+1 0 0 99999999999 1\n"),
              QByteArray("WHERE 1\n"), QByteArray(100000, 'A')}) {
            QLocalSocket s;
            s.connectToServer(socket);
            QVERIFY(s.waitForConnected(1000));
            s.write(junk);
            s.flush();
            QTRY_COMPARE(s.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(s.readAll(), QByteArray());
        }
        // The window still answers a proper question.
        QLocalSocket s;
        s.connectToServer(socket);
        QVERIFY(s.waitForConnected(1000));
        s.write("APP 1 0\n");
        QTRY_VERIFY(s.canReadLine());
        QCOMPARE(s.readLine(), QByteArray("7\n"));
        QCOMPARE(x.names(), x.before);
    }

    void rowsDraggedOutReachTheRouteEditor() {
        Scene x;
        QVERIFY(x.start_route_editor({QStringLiteral("--window"), QStringLiteral("1100,0,400,400")}));
        ExchangeWindow& w = x.w;
        Child& editor = x.editor;
        const QPoint there(1200, 100);

        // A copy: the rows stay here.
        w.select({1, 2});
        const QString r1 = record_of(w, 1, true), r2 = record_of(w, 2, true);
        w.drag_to(1, there, Qt::NoModifier);
        int at = editor.wait_for(QStringLiteral("drop "));
        QVERIFY(at >= 0);
        QVERIFY(editor.lines.contains(QStringLiteral("hover 1200 100 7")));
        QCOMPARE(editor.lines[at], QStringLiteral("drop 2"));
        QCOMPARE(editor.records_after(at), (QStringList{r1, r2}));
        QCOMPARE(x.names(), x.before);
        QVERIFY(!w.view()->dragging());

        // A move (Shift): they go from here once the other side has them.
        w.select({4});
        const QString r4 = record_of(w, 4, true);
        const int from = editor.lines.size();
        w.drag_to(4, there, Qt::ShiftModifier);
        at = editor.wait_for(QStringLiteral("drop "), from);
        QVERIFY(at >= 0);
        QCOMPARE(editor.records_after(at), QStringList{r4});
        QStringList moved = x.before;
        moved.removeAt(4);
        QCOMPARE(x.names(), moved);
        w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(x.names(), x.before);

        // Out over it and back in: it hears that the drag left, and the drop
        // happens here.
        w.select({0});
        const int from2 = editor.lines.size();
        QWidget* vp = w.view()->viewport();
        const QPoint start = w.cell_center(0, table::kColName);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
        for (int y : {15, 30}) send_move(vp, start + QPoint(0, y), Qt::NoModifier);
        QVERIFY(w.view()->dragging());
        send_move(vp, vp->mapFromGlobal(there), Qt::NoModifier);
        send_move(vp, w.cell_center(3, table::kColName), Qt::NoModifier);
        QVERIFY2(editor.wait_for(QStringLiteral("leave"), from2) >= 0,
                 qPrintable(editor.lines.mid(from2).join(QLatin1Char('|'))));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, w.cell_center(3, table::kColName));
        QCOMPARE(editor.wait_for(QStringLiteral("drop"), from2, 200), -1);
        QCOMPARE(w.cell(2, table::kColName), x.before[0]);

        // A move the other side does not confirm keeps the rows here.
        Child refusing;
        refusing.start(routesim(), {QStringLiteral("--dir"), x.dir.path(), QStringLiteral("--window"),
                                    QStringLiteral("1100,500,400,200"),
                                    QStringLiteral("--drop-answer"), QStringLiteral("14478")});
        QVERIFY(refusing.wait_for(QStringLiteral("listening")) >= 0);
        w.win.action(cmd::kUndo)->trigger();
        w.select({4});
        w.drag_to(4, QPoint(1200, 600), Qt::ShiftModifier);
        QVERIFY(refusing.wait_for(QStringLiteral("drop 1")) >= 0);
        QCOMPARE(x.names(), x.before);
        refusing.process.closeWriteChannel();
        w.win.action(cmd::kRedo)->trigger();

        // Released outside over nothing: nothing is sent, nothing changes.
        w.win.action(cmd::kUndo)->trigger();
        w.select({0});
        const int from3 = editor.lines.size();
        w.drag_to(0, QPoint(1700, 700), Qt::ShiftModifier);
        QCOMPARE(editor.wait_for(QStringLiteral("drop"), from3, 200), -1);
        QCOMPARE(x.names(), x.before);
        QVERIFY(x.prompts.ids().empty());
    }

    void theRouteEditorDropsRowsOnTheTable() {
        Scene x;
        QVERIFY(x.start_route_editor());
        const QString file = write_file(x.dir, QStringLiteral("drag.tsv"),
                                        QStringLiteral("Via A\t121.1\t25.1\nVia B\t121.2\t25.2\n")
                                            .toUtf8());
        x.w.select({0});
        const QPoint p = x.w.row_point(2);
        const QString at_row2 = QStringLiteral("drag %1 %2 %3").arg(file).arg(p.x()).arg(p.y());
        QVERIFY(x.tell(at_row2, QStringLiteral("sent 0")) >= 0);
        QStringList want = x.before;
        want.insert(2, QStringLiteral("Via B"));
        want.insert(2, QStringLiteral("Via A"));
        QTRY_COMPARE(x.names(), want);
        QCOMPARE(x.w.app.table().selected_rows(), (std::vector<int>{2, 3}));
        QVERIFY(!x.w.view()->dragging());
        x.w.win.action(cmd::kUndo)->trigger();
        QCOMPARE(x.names(), x.before);

        // A point outside the window: no window there takes it.
        QVERIFY(x.tell(QStringLiteral("drag %1 3000 3000").arg(file),
                       QStringLiteral("refused none")) >= 0);

        // A speed-camera list takes no POIs from elsewhere.
        x.w.app.table().set_kind(table::TableKind::SpeedCamera);
        QVERIFY(x.tell(at_row2, QStringLiteral("refused 0")) >= 0);
        QCOMPARE(x.names(), x.before);
        QVERIFY(x.prompts.ids().empty());
    }

    void twoEditorsDragRowsToEachOther() {
        Scene x;
        ExchangeWindow& w = x.w;
        Child& peer = x.editor;
        peer.start(QStringLiteral(ORVANE_EXCHANGE_PEER),
                   {x.dir.path(), QStringLiteral("1100,0,800,600")});
        QVERIFY(peer.wait_for(QStringLiteral("ready")) >= 0);
        QVERIFY(peer.call(QStringLiteral("rows")).isEmpty());  // an empty list

        // Copy two rows over: they arrive selected, with all five fields.
        w.select({1, 2});
        w.drag_to(1, QPoint(1300, 300), Qt::NoModifier);
        QStringList rows = peer.call(QStringLiteral("rows"));
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QStringList mine{QStringLiteral("row")};
            for (int c = 0; c < 5; ++c) mine << w.cell(1 + i, c);
            QCOMPARE(rows[i], mine.join(QLatin1Char('\t')));
        }
        QCOMPARE(peer.call(QStringLiteral("selected")), QStringList{QStringLiteral("selected 0 1")});
        QCOMPARE(x.names(), x.before);

        // Move one with Shift: gone here, there at the top, above the first.
        w.select({5});
        w.drag_to(5, QPoint(1300, 60), Qt::ShiftModifier);
        rows = peer.call(QStringLiteral("rows"));
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].startsWith(QStringLiteral("row\t") + x.before[5] + QLatin1Char('\t')));
        QCOMPARE(w.model()->rowCount(), x.before.size() - 1);
        QVERIFY(!w.view()->dragging());

        // And back: the other editor moves its first rows onto this table,
        // where Check Name leaves out the ones it has already.
        w.app.settings().set_flag(app::Flag::CheckName, true);
        w.win.action(cmd::kUndo)->trigger();  // row 5 is back here
        QCOMPARE(x.names(), x.before);
        peer.call(QStringLiteral("select 0 1"));
        const QPoint here = w.row_point(3);
        peer.process.write(
            QStringLiteral("drag 0 %1 %2 shift\n").arg(here.x()).arg(here.y()).toUtf8());
        QTRY_COMPARE(x.prompts.ids(), std::vector<int>{str::kMsgDuplicatesDropped});
        // Both were here already: none is added, and the other side still
        // deletes them as the move asks.
        QCOMPARE(x.names(), x.before);
        QTRY_COMPARE(peer.call(QStringLiteral("rows")).size(), 1);
        QVERIFY(!w.view()->dragging());
    }
};

QTEST_MAIN(ExchangeTest)
#include "exchange_test.moc"

// The POI check in the window: the options dialog, the results window with a
// near-distance group, deleting from it as one undo step, continuing to the
// end, and the list following edits made in the table meanwhile.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <functional>

#include "gui/check_options_dialog.h"
#include "gui/check_window.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/tool_commands.h"
#include "table/coord_text.h"
#include "tools/check_scan.h"
#include "window_fixture.h"

namespace {

struct TestRow {
    const char16_t* name;
    std::int32_t lon;
    std::int32_t lat;
};

// Alpha, Beta and Gamma lie 11 m apart in a line; Far is far from them all.
constexpr TestRow kNearRows[] = {{u"Alpha", 12150000, 2500000},
                                 {u"Beta", 12150000, 2500010},
                                 {u"Gamma", 12150000, 2500020},
                                 {u"Far", 12000000, 2400000}};

void fill(app::AppState& app, std::initializer_list<TestRow> rows) {
    for (const TestRow& r : rows) {
        table::PoiFields f;
        f.text.set(table::RowText::kName, r.name);
        f.lon = r.lon;
        f.lat = r.lat;
        app.table().insert(app.table().size(), f);
    }
}

void fill_near(app::AppState& app) {
    for (const TestRow& r : kNearRows) fill(app, {r});
}

// Only the near-distance check, 50 m.
void choose_near_only(app::AppState& app) {
    app.check_choices = app::CheckChoices{.distance = 50,
                                          .large_unit = false,
                                          .similar_names = false,
                                          .near_distances = true,
                                          .empty_coordinates = false};
}

// Answers the options dialog once it is open: `use` acts on it (and may
// accept it); the dialog is cancelled afterwards if it is still open.
std::shared_ptr<bool> answer_options(QObject* context,
                                     std::function<void(gui::CheckOptionsDialog*)> use) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, use] {
        auto* dlg = qobject_cast<gui::CheckOptionsDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        use(dlg);
        if (dlg->isVisible()) dlg->reject();
    });
    timer->start();
    return seen;
}

void click_ok(gui::CheckOptionsDialog* dlg) {
    dlg->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
}

gui::CheckWindow* check_window(Window& w) {
    return qobject_cast<gui::CheckWindow*>(w.win.tools()->context().check_window.data());
}

QStringList list_column(gui::CheckWindow* cw, int column) {
    QStringList out;
    for (int i = 0; i < cw->list()->topLevelItemCount(); ++i)
        out << cw->list()->topLevelItem(i)->text(column);
    return out;
}

QPushButton* button(gui::CheckWindow* cw, const char* name) {
    return cw->findChild<QPushButton*>(QString::fromLatin1(name));
}

QString distance(app::AppState& app, int row_a, int row_b) {
    const auto& a = app.table().row(row_a).fields;
    const auto& b = app.table().row(row_b).fields;
    return gui::qs(table::distance_text(
        table::PoiTable::distance_between(a.lon, a.lat, b.lon, b.lat), app.metric()));
}

// Runs Check POIs and confirms the options as they stand.
gui::CheckWindow* start_check(Window& w, QObject* context) {
    const auto seen = answer_options(context, click_ok);
    w.win.run_command(cmd::kCheckPois);
    if (!*seen) return nullptr;
    return check_window(w);
}

}  // namespace

class CheckWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { strings::set_language(strings::Language::En); }

    // A malformed distance keeps the dialog; the near group is listed with
    // its distances; deleting a row from it is one undo step; continuing
    // runs to the end, which is reported once and closes the window.
    void nearGroupIsListedDeletedAndFinished() {
        ScriptedPrompts prompts;
        Window w;
        fill_near(w.app);
        choose_near_only(w.app);
        bool stayed = false;
        const auto seen = answer_options(this, [&](gui::CheckOptionsDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("distance"));
            edit->setText(QStringLiteral("5 0"));
            click_ok(dlg);
            stayed = dlg->isVisible() && edit->selectedText() == QStringLiteral("5 0");
            edit->setText(QStringLiteral(" 50 "));
            click_ok(dlg);
        });
        w.win.run_command(cmd::kCheckPois);
        QVERIFY(*seen);
        QVERIFY(stayed);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgBadDistance});
        QCOMPARE(w.app.check_choices.distance, std::int64_t{50});

        gui::CheckWindow* cw = check_window(w);
        QVERIFY(cw);
        QVERIFY(cw->isVisible());
        QVERIFY(w.app.host.check_window_open);
        w.win.update_command_states();
        QVERIFY(w.win.action(cmd::kCheckPois)->isChecked());
        QCOMPARE(cw->windowTitle(), gui::tr_id(str::kCheckNearDistances));
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(list_column(cw, table::kColDistance),
                 (QStringList{QString(), distance(w.app, 0, 1), distance(w.app, 0, 2)}));
        QVERIFY(!cw->list()->isColumnHidden(table::kColDistance));
        QVERIFY(cw->width() >= 320 && cw->height() >= 240);

        // Selecting Beta selects its row in the table; delete takes it out.
        cw->list()->clearSelection();
        cw->list()->topLevelItem(1)->setSelected(true);
        QCOMPARE(w.app.table().selected_rows(), std::vector<int>{1});
        QVERIFY(button(cw, "goToButton")->isEnabled());
        button(cw, "deleteButton")->click();
        QCOMPARE(w.app.table().size(), 3);
        QCOMPARE(column_texts(w, table::kColName), (QStringList{"Alpha", "Gamma", "Far"}));
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Gamma"}));
        QVERIFY(w.app.dirty());
        w.win.run_command(cmd::kUndo);
        QCOMPARE(column_texts(w, table::kColName), (QStringList{"Alpha", "Beta", "Gamma", "Far"}));

        // Beta came back after the check began: the scan goes on without it
        // (Gamma and Far are far apart) and ends.
        button(cw, "continueButton")->click();
        QCOMPARE(prompts.ids(), (std::vector<int>{str::kMsgBadDistance, str::kMsgCheckDone}));
        QVERIFY(!w.app.host.check_window_open);
        QTRY_VERIFY(!check_window(w));
        w.win.update_command_states();
        QVERIFY(!w.win.action(cmd::kCheckPois)->isChecked());
    }

    // Edits in the table show in the list: a name, a coordinate (its
    // distance to the head follows), and deleting the head clears the
    // group's distances.
    void listFollowsTableEdits() {
        ScriptedPrompts prompts;
        Window w;
        fill_near(w.app);
        choose_near_only(w.app);
        gui::CheckWindow* cw = start_check(w, this);
        QVERIFY(cw);
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Beta", "Gamma"}));

        // The distance header sorts by the key: the head first when
        // ascending, last when the same header is clicked again.
        QHeaderView* header = cw->list()->header();
        const auto click_header = [&](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, header->height() / 2));
        };
        click_header(table::kColDistance);
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Beta", "Gamma"}));
        click_header(table::kColDistance);
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Gamma", "Beta", "Alpha"}));
        click_header(table::kColName);
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Gamma", "Beta", "Alpha"}));
        click_header(table::kColName);
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Beta", "Gamma"}));

        w.app.doc().begin_command();
        QVERIFY(w.app.doc().set_text(2, table::kColName, u"Gamma Gate"));
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Alpha", "Beta", "Gamma Gate"}));
        w.app.doc().begin_command();
        QVERIFY(w.app.doc().set_coord(1, table::kColLatitude, 2500030));
        QCOMPARE(cw->list()->topLevelItem(1)->text(table::kColLatitude),
                 gui::qs(w.app.cell_text(1, table::kColLatitude)));
        QCOMPARE(list_column(cw, table::kColDistance),
                 (QStringList{QString(), distance(w.app, 0, 1), distance(w.app, 0, 2)}));
        QVERIFY(distance(w.app, 0, 1) != distance(w.app, 0, 2));

        // The head goes from the table: its item goes, the distances clear.
        w.app.table().select_only(0);
        w.win.run_command(cmd::kDeletePoi);
        QCOMPARE(column_texts(w, table::kColName), (QStringList{"Beta", "Gamma Gate", "Far"}));
        QCOMPARE(list_column(cw, table::kColName), (QStringList{"Beta", "Gamma Gate"}));
        QCOMPARE(list_column(cw, table::kColDistance), (QStringList{QString(), QString()}));

        // Coming to the front cancels a cell edit in the table.
        QVERIFY(w.win.cell_editor()->open(0, table::kColName));
        QVERIFY(w.win.cell_editor()->active());
        QTest::keyClicks(w.win.cell_editor()->line_edit(), QStringLiteral("Gate"));
        cw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(cw));
        QVERIFY(!w.win.cell_editor()->active());
        QCOMPARE(w.cell(0, table::kColName), QStringLiteral("Beta"));

        // Delete all takes every listed row in one undo step.
        button(cw, "deleteAllButton")->click();
        QCOMPARE(column_texts(w, table::kColName), (QStringList{"Far"}));
        QCOMPARE(cw->list()->topLevelItemCount(), 0);
        QVERIFY(!button(cw, "deleteAllButton")->isEnabled());
        QVERIFY(!button(cw, "deleteButton")->isEnabled());
        w.win.run_command(cmd::kUndo);
        QCOMPARE(column_texts(w, table::kColName), (QStringList{"Beta", "Gamma Gate", "Far"}));

        // Cancel closes the window without a message.
        button(cw, "cancelButton")->click();
        QTRY_VERIFY(!check_window(w));
        QVERIFY(!w.app.host.check_window_open);
        QVERIFY(prompts.ids().empty());
    }

    // The window opens where it was last closed, clamped into the work area,
    // and closes when a new document is started.
    void placementIsKeptAndClamped() {
        QTemporaryDir dir;
        const std::string ini = dir.filePath(QStringLiteral("orvane.ini")).toStdString();
        {
            base::IniStore store;
            app::write_check_poi(store, -5000, -5000, 100, 100);
            QVERIFY(store.save_file(ini));
        }
        ScriptedPrompts prompts;
        Window w(gui::MainWindow::Options{ini});
        fill_near(w.app);
        choose_near_only(w.app);
        gui::CheckWindow* cw = start_check(w, this);
        QVERIFY(cw);
        const QRect area = cw->screen()->availableGeometry();
        QCOMPARE(cw->pos(), area.topLeft());
        QCOMPARE(cw->size(), QSize(app::kMinCheckWidth, app::kMinCheckHeight));

        const QPoint moved = area.topLeft() + QPoint(40, 30);
        cw->move(moved);
        cw->resize(400, 300);
        button(cw, "cancelButton")->click();
        QTRY_VERIFY(!check_window(w));
        base::IniStore store;
        store.load_file(ini);
        const app::CheckPoiSettings saved = app::read_check_poi(store);
        QCOMPARE(saved.left, std::optional<int>(moved.x()));
        QCOMPARE(saved.top, std::optional<int>(moved.y()));
        QCOMPARE(saved.width, std::optional<int>(400));
        QCOMPARE(saved.height, std::optional<int>(300));

        cw = start_check(w, this);
        QVERIFY(cw);
        QCOMPARE(cw->pos(), moved);
        QCOMPARE(cw->size(), QSize(400, 300));
        w.win.run_command(cmd::kNew);
        QVERIFY(!w.app.host.check_window_open);
        QTRY_VERIFY(!check_window(w));
        QCOMPARE(w.app.table().size(), 0);
        QVERIFY(prompts.ids().empty());
    }

    // Esc while the scan runs ends the check without a message and without
    // showing the window.
    void escStopsTheScan() {
        ScriptedPrompts prompts;
        Window w;
        fill_near(w.app);
        choose_near_only(w.app);
        bool pressed = false;
        auto* timer = new QTimer(this);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [&w, &pressed, timer] {
            if (!gui::pumping()) return;
            timer->stop();
            pressed = true;
            QTest::keyClick(w.view(), Qt::Key_Escape);
        });
        timer->start();
        gui::CheckWindow* cw = start_check(w, this);
        delete timer;
        QVERIFY(pressed);
        QVERIFY(!cw || !cw->running());
        QVERIFY(!w.app.host.check_window_open);
        QTRY_VERIFY(!check_window(w));
        QVERIFY(prompts.ids().empty());
        QVERIFY(!w.win.status()->progress_visible());
    }

    // The three phases with nothing to find run back to back: one message.
    // Deleting a large empty-coordinates group at once, then continuing:
    // the near group that follows holds none of the deleted rows, and one
    // Ctrl+Z brings them all back.
    void largeEmptyGroupDeletedAtOnce() {
        ScriptedPrompts prompts;
        Window w;
        fill_near(w.app);
        constexpr int kEmpty = 300;
        for (int i = 0; i < kEmpty; ++i) fill(w.app, {{u"Nowhere", table::kNoCoord, 2500000}});
        w.app.check_choices = app::CheckChoices{.distance = 50,
                                                .large_unit = false,
                                                .similar_names = false,
                                                .near_distances = true,
                                                .empty_coordinates = true};
        gui::CheckWindow* cw = start_check(w, this);
        QVERIFY(cw && cw->running());
        QCOMPARE(cw->list()->topLevelItemCount(), kEmpty);
        button(cw, "deleteAllButton")->click();
        QCOMPARE(w.app.table().size(), 4);
        QCOMPARE(cw->list()->topLevelItemCount(), 0);
        button(cw, "continueButton")->click();
        QVERIFY(cw->running());
        QCOMPARE(list_column(cw, table::kColName),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
        w.win.run_command(cmd::kUndo);
        QCOMPARE(w.app.table().size(), 4 + kEmpty);
        cw->cancel();
    }

    void nothingFoundIsReportedOnce() {
        ScriptedPrompts prompts;
        Window w;
        fill(w.app, {{u"North", 1000000, 5000000}, {u"South", 1000000, -5000000}});
        gui::CheckWindow* cw = start_check(w, this);
        QVERIFY(!cw || !cw->running());
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgCheckDone});
        QVERIFY(!w.app.host.check_window_open);
        QCOMPARE(w.app.check_choices.distance, std::int64_t{50});
    }

    // Which checks the dialog offers for the list kind and the row count,
    // the units of the unit system, and OK only with a box ticked.
    void optionsFollowTheTable() {
        struct Case {
            table::TableKind kind;
            int rows;
            bool metric;
            bool similar, near, empty;
        } cases[] = {
            {table::TableKind::Ordinary, 2, true, true, true, true},
            {table::TableKind::SpeedCamera, 2, false, false, true, true},
            {table::TableKind::Phonebook, 2, true, true, false, false},
            {table::TableKind::Ordinary, 1, true, false, false, true},
        };
        for (const Case& c : cases) {
            app::AppState app;
            app.settings().set_flag(app::Flag::MetricUnit, c.metric);
            for (int i = 0; i < c.rows; ++i) fill(app, {{u"P", 100, 100}});
            app.table().set_kind(c.kind);
            gui::CheckOptionsDialog dlg(app);
            auto* similar = dlg.findChild<QCheckBox*>(QStringLiteral("similarNames"));
            auto* near = dlg.findChild<QCheckBox*>(QStringLiteral("nearDistances"));
            auto* empty = dlg.findChild<QCheckBox*>(QStringLiteral("emptyCoordinates"));
            QCOMPARE(similar->isEnabled() && similar->isChecked(), c.similar);
            QCOMPARE(near->isEnabled() && near->isChecked(), c.near);
            QCOMPARE(empty->isEnabled() && empty->isChecked(), c.empty);
            auto* large = dlg.findChild<QRadioButton*>(QStringLiteral("largeUnit"));
            QCOMPARE(large->text(), c.metric ? QStringLiteral("km") : QStringLiteral("mi"));
            QCOMPARE(large->isEnabled(), c.near);
            auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("okButton"));
            QVERIFY(ok->isEnabled());
            for (QCheckBox* box : {similar, near, empty}) box->setChecked(false);
            QVERIFY(!ok->isEnabled());
            QVERIFY(!dlg.findChild<QLineEdit*>(QStringLiteral("distance"))->isEnabled());
        }
    }
};

QTEST_MAIN(CheckWindowTest)
#include "check_window_test.moc"

// Base points in the window: dialog 6012 sets one of the user's own places as
// the pinned base-point row, its buttons follow the list and the table, and
// command 1041 moves the base point to the selected row.
#include <QPushButton>
#include <QTreeWidget>

#include "gui/base_points_dialog.h"
#include "gui/poi_model.h"
#include "window_fixture.h"

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kList =
    "[Base Points]\n"
    "BP List 1=Home>121.50000>25.00000>02 1234>front door\n"
    "BP List 2=Work>-73.98570>40.74840>>desk\n"
    "BP List 3=Harbour>4.50000>52.25000>>\n"
    "Insert List=1\n";

// Acts on dialog 6012 once it is open. Returns the flag that tells it was seen.
std::shared_ptr<bool> answer_dialog(QObject* context, std::function<void(gui::BasePointsDialog*)> act) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, act] {
        auto* dlg = qobject_cast<gui::BasePointsDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        act(dlg);
        if (dlg->isVisible()) dlg->reject();  // a failed check left it open
    });
    timer->start();
    return seen;
}

QStringList list_names(gui::BasePointsDialog* dlg) {
    QStringList out;
    for (int i = 0; i < dlg->list()->topLevelItemCount(); ++i)
        out << dlg->list()->topLevelItem(i)->text(0);
    return out;
}

void select_entry(gui::BasePointsDialog* dlg, int entry) {
    dlg->list()->setCurrentItem(dlg->list()->topLevelItem(entry), 0,
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

class BasePointsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Ctrl+M, pick "Work", 設基準點: the place is the pinned row 0, selected
    // alone and the base point; "Insert List" remembers it. Undo takes it
    // away, redo brings it back as the base point. Then Ctrl+P on another row
    // removes the pinned row and makes that row the base point.
    void setsABasePointFromTheDialog() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("orvane.ini"));
        write_file(ini, kList);
        Window w;
        w.app.settings().file = ini.toStdString();
        w.app.settings().set_flag(app::Flag::ShowDistance, true);
        w.open(kSample);
        const int rows = w.model()->rowCount();
        const QString first = w.cell(0, table::kColName);
        QCOMPARE(w.app.table().base_index(), 0);
        w.app.table().select_only(3);
        w.view()->sync_selection_from_core();
        QVERIFY(w.enabled(cmd::kMyBasePoints));

        QStringList shown;
        QString work_lon;
        auto seen = answer_dialog(this, [&](gui::BasePointsDialog* dlg) {
            shown = list_names(dlg);
            select_entry(dlg, 1);
            work_lon = dlg->list()->topLevelItem(1)->text(2);  // latitude before longitude
            QVERIFY(dlg->button(gui::BasePointsDialog::kSetBase)->isEnabled());
            dlg->button(gui::BasePointsDialog::kSetBase)->click();
        });
        QTest::keyClick(w.view(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(*seen);
        QCOMPARE(shown, (QStringList{"Home", "Work", "Harbour"}));
        QCOMPARE(work_lon, QStringLiteral("-73.98570"));
        QCOMPARE(w.model()->rowCount(), rows + 1);
        QCOMPARE(w.cell(0, table::kColName), QStringLiteral("Work"));
        QCOMPARE(w.cell(0, table::kColMemo), QStringLiteral("desk"));
        QVERIFY(w.app.table().pinned());
        QCOMPARE(w.app.table().base_index(), 0);
        QCOMPARE(w.app.table().selected_rows(), std::vector<int>{0});
        QVERIFY(w.model()->index(0, table::kColDistance).data(gui::PoiModel::PinnedRole).toBool());
        QVERIFY(!w.app.dirty());
        {
            base::IniStore store;
            store.load_file(ini.toStdString());
            QCOMPARE(store.read_int("Base Points", "Insert List", 0), 2);
            QCOMPARE(store.read_string("Base Points", "BP List 2"),
                     std::string("Work>-73.98570>40.74840>>desk"));
        }

        w.win.run_command(cmd::kUndo);
        QCOMPARE(w.model()->rowCount(), rows);
        QCOMPARE(w.cell(0, table::kColName), first);
        QVERIFY(!w.app.table().pinned());
        QCOMPARE(w.app.table().base_index(), 0);
        w.win.run_command(cmd::kRedo);
        QCOMPARE(w.cell(0, table::kColName), QStringLiteral("Work"));
        QVERIFY(w.app.table().pinned());
        QCOMPARE(w.app.table().base_index(), 0);

        // Ctrl+P on row 4: the pinned row goes, the row is the base point one row higher.
        const QString fourth = w.cell(4, table::kColName);
        w.app.table().select_only(4);
        w.view()->sync_selection_from_core();
        QVERIFY(w.enabled(cmd::kSetBasePoint));
        w.win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.win));
        QTest::keyClick(w.view(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!w.app.table().pinned());
        QCOMPARE(w.model()->rowCount(), rows);
        QCOMPARE(w.app.table().base_index(), 3);
        QCOMPARE(w.cell(3, table::kColName), fourth);
        QVERIFY(w.model()->index(3, table::kColDistance).data(gui::PoiModel::BasePointRole).toBool());
    }

    // The buttons follow the selection, the list and the table; Add takes
    // the selected rows, OK saves the list, Cancel keeps the stored one.
    void buttonsFollowTheListAndTheTable() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("orvane.ini"));
        write_file(ini, kList);
        Window w;
        w.app.settings().file = ini.toStdString();
        w.app.settings().set_flag(app::Flag::ShowDistance, true);
        w.open(kSample);
        w.app.table().select_only(1);
        w.view()->sync_selection_from_core();
        const QString added = w.cell(1, table::kColName);

        auto enabled = [](gui::BasePointsDialog* dlg, int id) { return dlg->button(id)->isEnabled(); };
        using D = gui::BasePointsDialog;
        auto seen = answer_dialog(this, [&](D* dlg) {
            // Insert List 1: the first entry is selected.
            QCOMPARE(dlg->list()->selectedItems().size(), 1);
            QVERIFY(enabled(dlg, D::kSetBase));
            QVERIFY(!enabled(dlg, D::kMoveUp));
            QVERIFY(enabled(dlg, D::kMoveDown));
            QVERIFY(enabled(dlg, D::kAdd));
            QVERIFY(enabled(dlg, D::kExportAll));
            QVERIFY(!enabled(dlg, D::kOk));
            QVERIFY(enabled(dlg, D::kCancel));
            QVERIFY(dlg->width() >= 360 && dlg->height() >= 360);
            dlg->button(D::kMoveDown)->click();
            QCOMPARE(list_names(dlg), (QStringList{"Work", "Home", "Harbour"}));
            QVERIFY(enabled(dlg, D::kMoveUp));
            QVERIFY(enabled(dlg, D::kOk));
            dlg->list()->selectAll();
            QVERIFY(!enabled(dlg, D::kSetBase));
            QVERIFY(!enabled(dlg, D::kMoveUp));
            dlg->button(D::kAdd)->click();
            QCOMPARE(list_names(dlg), (QStringList{"Work", "Home", "Harbour", added}));
            QCOMPARE(dlg->list()->selectedItems().size(), 1);
            dlg->button(D::kDeleteAll)->click();
            QCOMPARE(dlg->list()->topLevelItemCount(), 0);
            QVERIFY(!enabled(dlg, D::kDelete));
            QVERIFY(!enabled(dlg, D::kDeleteAll));
            QVERIFY(!enabled(dlg, D::kExportAll));
            dlg->button(D::kCancel)->click();
        });
        w.win.run_command(cmd::kMyBasePoints);
        QVERIFY(*seen);
        {
            base::IniStore store;
            store.load_file(ini.toStdString());
            QCOMPARE(store.read_string("Base Points", "BP List 1").substr(0, 5), std::string("Home>"));
            QCOMPARE(store.read_int("Base Points", "Width", 0) >= 360, true);
        }
        QVERIFY(!w.app.table().pinned());

        // Export all, then Add and OK: the list is saved, the table got the places.
        const int rows = w.model()->rowCount();
        seen = answer_dialog(this, [&](D* dlg) {
            dlg->button(D::kExportAll)->click();
            QVERIFY(!enabled(dlg, D::kExportAll));
            dlg->button(D::kDelete)->click();
            QCOMPARE(list_names(dlg), (QStringList{"Work", "Harbour"}));
            dlg->button(D::kOk)->click();
        });
        w.win.run_command(cmd::kMyBasePoints);
        QVERIFY(*seen);
        QCOMPARE(w.model()->rowCount(), rows + 3);
        QCOMPARE(w.cell(rows, table::kColName), QStringLiteral("Home"));
        QVERIFY(w.app.dirty());
        base::IniStore store;
        store.load_file(ini.toStdString());
        QCOMPARE(store.read_string("Base Points", "BP List 1"),
                 std::string("Work>-73.98570>40.74840>>desk"));
        QVERIFY(!store.has_key("Base Points", "BP List 3"));
        QCOMPARE(store.read_int("Base Points", "Insert List", 0), 1);
    }
};

QTEST_MAIN(BasePointsTest)
#include "base_points_test.moc"

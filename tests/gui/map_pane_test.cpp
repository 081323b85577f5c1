// The map pane in the window with the real browser engine and the real page:
// F5 shows one marker per row, what the user does on the map reaches the
// table (a moved marker taken over as one undo step, delete, insert at the
// selection), a row edited in the table moves its marker, the display
// options reach the page, hostile POI text stays text, and closing and
// opening the pane again reuses the browser. Tiles are off (no network).
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <optional>

#include "gui/map_assets.h"
#include "gui/map_pane.h"
#include "gui/qt_text.h"
#include "map/page_bridge.h"
#include "window_fixture.h"

namespace {

constexpr int kLoadMs = 60000;

// Runs a script in the page and waits for its result.
QVariant js(gui::MapPane* pane, const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    pane->run_script(script, [result](const QVariant& v) { *result = v; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, 10000);
    return result->value_or(QVariant());
}

// The page's markers: name, longitude, latitude, phone, memo each.
QList<QStringList> markers(gui::MapPane* pane) {
    const QString json =
        js(pane, QStringLiteral("JSON.stringify(OrvaneTest.markers())")).toString();
    QList<QStringList> out;
    for (const QJsonValue& m : QJsonDocument::fromJson(json.toUtf8()).array()) {
        QStringList fields;
        for (const QJsonValue& f : m.toArray()) fields << f.toString();
        out << fields;
    }
    return out;
}

// A row's texts as the page gets them.
QStringList row_texts(Window& w, int row) {
    QStringList out;
    for (const auto& t : map::page_row_texts(w.app.table(), row)) out << gui::qs(t);
    return out;
}

// Four POIs (one without coordinates, one with markup in its texts) and a
// settings file whose tile URL is empty.
struct MapFixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("pois.asc"));
    MapFixture() {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(
            "121.51700,25.04780,\"Station\",\"train\",02 1234\n"
            "121.56450,25.03400,\"Tower\"\n"
            "120.74000,25.15000,\"</script><img src=x onerror=alert(1)\","
            "\"</script><img src=x onerror=alert(1)>\"\n"
            "121.00000,24.00000,\"Hill\"\n");
        f.close();
        QFile ini(dir.filePath(QStringLiteral("orvane.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return;
        ini.write("[Map]\nTile URL=\n");
    }
    void setup(Window& w) {
        w.app.settings().file = dir.filePath(QStringLiteral("orvane.ini")).toStdString();
        w.open(file);
        // No row selected: F5 shows every row.
        w.app.table().select_all(false);
        w.view()->sync_selection_from_core();
    }
};

}  // namespace

class MapPaneTest : public QObject {
    Q_OBJECT

    // F5 and the wait for the page's ready text and its first drawing.
    static void show_map(Window& w) {
        gui::MapPane* pane = w.win.map_pane();
        w.win.run_command(cmd::kGoogleMaps);
        QVERIFY(pane->is_open());
        QTRY_VERIFY_WITH_TIMEOUT(pane->page_ready(), kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(js(pane, QStringLiteral("OrvaneTest.drawn()")).toBool(), kLoadMs);
    }
    static void select_row(Window& w, int row) {
        w.app.table().select_only(row);
        w.app.table().set_focus(row);
        w.view()->sync_selection_from_core();
    }

  private Q_SLOTS:
    void init() { strings::set_language(strings::Language::En); }

    void oneMarkerPerRowOrPerSelectedRow() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        QCOMPARE(w.app.table().size(), 4);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        QCOMPARE(markers(pane), (QList<QStringList>{row_texts(w, 0), row_texts(w, 1),
                                                    row_texts(w, 2), row_texts(w, 3)}));
        // One of the rows selected: only it is shown.
        select_row(w, 1);
        show_map(w);
        QCOMPARE(markers(pane), QList<QStringList>{row_texts(w, 1)});
        QCOMPARE(pane->views_made(), 1);
    }

    void movedMarkerIsTakenOverAsOneUndoStep() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.drag(1, 25.1, 121.6)")).toBool());
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.act('OnUpdate', 1)")).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(w.app.table().row(1).fields.lon, 12160000, 5000);
        QCOMPARE(w.app.table().row(1).fields.lat, 2510000);
        QCOMPARE(w.app.table().selected_rows(), std::vector<int>{1});
        QVERIFY(w.app.dirty());
        w.win.run_command(cmd::kUndo);
        QCOMPARE(w.app.table().row(1).fields.lon, 12156450);
        QCOMPARE(w.app.table().row(1).fields.lat, 2503400);
        QVERIFY(!w.app.doc().can_undo());
        QVERIFY(!w.app.dirty());
    }

    void updateAllMarkersIsOneUndoStep() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.drag(0, 25.2, 121.7)")).toBool());
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.drag(3, 24.1, 121.1)")).toBool());
        // What the context menu's "Update all markers" does.
        js(pane, QStringLiteral("queue(2)"));
        QTRY_COMPARE_WITH_TIMEOUT(w.app.table().row(3).fields.lon, 12110000, 10000);
        QCOMPARE(w.app.table().row(3).fields.lat, 2410000);
        QCOMPARE(w.app.table().row(0).fields.lon, 12170000);
        QCOMPARE(w.app.table().row(0).fields.lat, 2520000);
        QCOMPARE(w.app.table().row(1).fields.lon, 12156450);
        w.win.run_command(cmd::kUndo);
        QCOMPARE(w.app.table().row(0).fields.lon, 12151700);
        QCOMPARE(w.app.table().row(3).fields.lon, 12100000);
        QVERIFY(!w.app.doc().can_undo());
    }

    void deleteAndInsertFromThePage() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.act('OnDelete', 0)")).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(w.app.table().size(), 3, 5000);
        QCOMPARE(gui::qs(w.app.table().row(0).name()), QStringLiteral("Tower"));
        QVERIFY(w.app.dirty());

        // A new marker inserted at the selection (row 1).
        select_row(w, 1);
        const int k = js(pane, QStringLiteral("OrvaneTest.addAt(24.5, 121.2)")).toInt();
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.act('OnInsert', %1)").arg(k)).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(w.app.table().size(), 4, 5000);
        QCOMPARE(w.app.table().row(1).fields.lon, 12120000);
        QCOMPARE(w.app.table().row(1).fields.lat, 2450000);
        QCOMPARE(w.app.table().selected_rows(), std::vector<int>{1});
        QVERIFY(!w.app.table().row(1).name().empty());

        // A click on a marker selects its row; an edit asks for the cell editor.
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.click(0)")).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(w.app.table().selected_rows(), std::vector<int>{0}, 5000);
        QVERIFY(js(pane, QStringLiteral("OrvaneTest.edit(0, 4)")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(w.win.cell_editor()->active(), 5000);
        QCOMPARE(w.win.cell_editor()->row(), 0);
        QCOMPARE(w.win.cell_editor()->column(), 4);
    }

    void rowEditedInTheTableMovesItsMarker() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        select_row(w, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->map_sync_pending(), 5000);
        const QStringList before = row_texts(w, 3);
        w.app.doc().begin_command();
        w.app.doc().set_coord(3, table::kColLongitude, 12180000);
        const QStringList after = row_texts(w, 3);
        QTRY_VERIFY_WITH_TIMEOUT(markers(pane).contains(after), 5000);
        QVERIFY(!markers(pane).contains(before));
        QCOMPARE(markers(pane).size(), 4);
    }

    void displayOptionsReachThePage() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        struct Case {
            int command;
            const char* variable;
        };
        for (const Case c :
             {Case{cmd::kDmsFormat, "e_bDmsFormat"}, Case{cmd::kLngFirst, "e_bLngFirst"},
              Case{cmd::kCompassDirection, "e_bCompassDir"},
              Case{cmd::kMetricUnit, "e_bMetricUnit"}}) {
            const QString var = QString::fromLatin1(c.variable);
            const bool was = js(pane, var).toBool();
            w.win.run_command(c.command);
            QTRY_COMPARE_WITH_TIMEOUT(js(pane, var).toBool(), !was, 5000);
            w.win.run_command(c.command);
            QTRY_COMPARE_WITH_TIMEOUT(js(pane, var).toBool(), was, 5000);
        }
    }

    void markupInPoiTextStaysText() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        gui::MapPane* pane = w.win.map_pane();
        show_map(w);
        // Every alert the page would raise is counted instead.
        QWebEngineScript counter;
        counter.setName(QStringLiteral("alertCounter"));
        counter.setInjectionPoint(QWebEngineScript::DocumentCreation);
        counter.setWorldId(QWebEngineScript::MainWorld);
        counter.setSourceCode(QStringLiteral(
            "window.__alerts = 0; window.alert = function () { ++window.__alerts; };"));
        pane->view()->page()->scripts().insert(counter);
        show_map(w);
        select_row(w, 2);
        const QString memo = gui::qs(w.app.table().row(2).memo());
        QCOMPARE(memo, QStringLiteral("</script><img src=x onerror=alert(1)>"));
        QTRY_VERIFY_WITH_TIMEOUT(
            js(pane, QStringLiteral("OrvaneTest.infoText()")).toString().contains(memo), 5000);
        QVERIFY(markers(pane).contains(row_texts(w, 2)));
        QCOMPARE(
            js(pane, QStringLiteral("document.querySelectorAll('img[src=\"x\"]').length")).toInt(),
            0);
        QTest::qWait(300);
        QCOMPARE(js(pane, QStringLiteral("window.__alerts")).toInt(), 0);
    }

    void closingAndOpeningAgainReusesTheBrowser() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        gui::MapPane* pane = w.win.map_pane();
        QVERIFY(!pane->view());
        show_map(w);
        QCOMPARE(pane->views_made(), 1);
        // A double-click on the splitter closes the pane.
        pane->view()->setFocus();
        Q_EMIT w.win.splitter()->closeRequested();
        QVERIFY(!pane->is_open());
        QVERIFY(!pane->page_ready());
        QTRY_COMPARE_WITH_TIMEOUT(pane->view()->url().toString(), QStringLiteral("about:blank"),
                                  5000);
        // F5 opens it again with the same browser.
        QTest::keyClick(&w.win, Qt::Key_F5);
        QVERIFY(pane->is_open());
        QTRY_VERIFY_WITH_TIMEOUT(pane->page_ready(), kLoadMs);
        QCOMPARE(pane->views_made(), 1);
        QCOMPARE(markers(pane).size(), 4);
        // The window's keys still work while the page has the focus.
        QWidget* inside = pane->view()->focusProxy() ? pane->view()->focusProxy() : pane->view();
        inside->setFocus();
        QTRY_VERIFY(inside->hasFocus());
        QTest::keyClick(inside, Qt::Key_F5);
        QVERIFY(!pane->page_ready());  // the page is built again
        QTRY_VERIFY_WITH_TIMEOUT(pane->page_ready(), kLoadMs);
        QCOMPARE(pane->views_made(), 1);
    }

    void linkHelpAndTheTerminateText() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        QWebEnginePage* page = pane->view()->page();
        Q_EMIT page->linkHovered(QStringLiteral("javascript:OnDelete(2)"));
        QCOMPARE(w.win.status()->text(), gui::tr_id(str::kMapHelpDelete));
        Q_EMIT page->linkHovered(QStringLiteral("javascript:void(0)"));
        QCOMPARE(w.win.status()->text(), gui::tr_id(str::kMapHelpDelete));
        Q_EMIT page->linkHovered(QString());
        QTRY_COMPARE(w.win.status()->text(), gui::tr_id(str::kStatusReady));

        // Assets without the map library: the page leaves the terminate text,
        // which closes the pane.
        QTemporaryDir assets;
        QVERIFY(QFile::copy(gui::map_assets_dir() + QStringLiteral("/orvane-map.js"),
                            assets.filePath(QStringLiteral("orvane-map.js"))));
        qputenv("ORVANE_MAP_DIR", assets.path().toUtf8());
        w.win.run_command(cmd::kGoogleMaps);
        qunsetenv("ORVANE_MAP_DIR");
        QVERIFY(pane->is_open());
        QTRY_VERIFY_WITH_TIMEOUT(!pane->is_open(), kLoadMs);
        QVERIFY(!pane->page_ready());
    }

    void typedKeysGoToThePage() {
        MapFixture fx;
        Window w;
        fx.setup(w);
        show_map(w);
        gui::MapPane* pane = w.win.map_pane();
        select_row(w, 1);
        QWidget* inside = pane->view()->focusProxy() ? pane->view()->focusProxy() : pane->view();
        inside->setFocus();
        QTRY_VERIFY(inside->hasFocus());
        js(pane, QStringLiteral("document.getElementById('orv-search-text').focus()"));
        QTRY_COMPARE(js(pane, QStringLiteral("document.activeElement.id")).toString(),
                     QStringLiteral("orv-search-text"));
        // Del is the table's Delete POI key; typed into the search box it
        // edits the text there.
        QTest::keyClicks(inside, QStringLiteral("abc"));
        QTest::keyClick(inside, Qt::Key_Home);
        QTest::keyClick(inside, Qt::Key_Delete);
        QTRY_COMPARE(js(pane, QStringLiteral("document.getElementById('orv-search-text').value"))
                         .toString(),
                     QStringLiteral("bc"));
        QCOMPARE(w.app.table().size(), 4);
        // Outside the search box the key stays with the page too: the
        // table's editing keys are not the window's while the map has the
        // focus.
        js(pane, QStringLiteral("document.activeElement.blur()"));
        QTest::keyClick(inside, Qt::Key_Delete);
        QTest::qWait(100);
        QCOMPARE(w.app.table().size(), 4);
        QVERIFY(!w.app.dirty());
    }
};

QTEST_MAIN(MapPaneTest)
#include "map_pane_test.moc"

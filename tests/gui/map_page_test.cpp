// The map page in the real browser engine: a generated page is loaded
// offscreen and driven through its script functions, as the window's map
// pane drives it.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/map_assets.h"
#include "map/map_page.h"
#include "table/document.h"

#include <httplib.h>

#include "loopback_server.h"

using namespace orv;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;

namespace {

// The ready text: start() expects it as the page's first message, and the constructor passes it as
// the page title when the options leave the title empty.
const QString kTitle = QStringLiteral("Orvane for TomTom");
// A name that would run script if the page wrote it into the document as markup;
// hostileNameStaysText checks that window.pwned stays undefined and no image with src x exists.
const QString kHostile = QStringLiteral("</script><img src=x onerror=window.pwned=1>");

// Coordinates are integers in units of 0.00001 degree, longitude before latitude; for example
// 12156432 is shown as "121.56432" and -5 as "-0.00005".
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// Joins fields with tabs, the form poll() returns messages in; for example tab({"<", "3"}) gives
// "<", a tab, then "3".
QString tab(std::initializer_list<QString> parts) {
    QStringList l(parts);
    return l.join(QLatin1Char('\t'));
}

// A JavaScript string literal of s.
QString lit(const QString& s) {
    // Builds a one-element JSON array, compact, and cuts the leading "[" and trailing "]", leaving
    // a double-quoted literal with JSON escaping; for example a"b becomes ["a\"b"] and then
    // "a\"b", so put() can pass any field text as a script argument.
    return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// One page over its own rows, shown offscreen.
class PageHarness {
  public:
    // Rows go in through append_bulk and are closed with finish_bulk, then every row index 0..n-1
    // is handed to write_map_page, so the page is written before the view loads it. The load only
    // starts here; callers must call start() before relying on the page's script objects.
    explicit PageHarness(std::vector<PoiFields> rows, map::PageOptions o = {}) {
        for (auto& r : rows) doc_.table().append_bulk(std::move(r));
        doc_.table().finish_bulk();
        std::vector<int> all(static_cast<std::size_t>(doc_.table().size()));
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        // Empty options fall back to the real asset folder and the shared title, so start() can
        // compare the first message with kTitle.
        if (o.assets_url.empty()) o.assets_url = gui::map_assets_url().toString().toStdString();
        if (o.title.empty()) o.title = kTitle.toStdString();
        page_path_ = dir_.filePath(QStringLiteral("ORVpage.htm"));
        result = map::write_map_page(page_path_.toStdString(), doc_, all, o);
        // The page is a local file that pulls scripts and tiles from file and http URLs, including
        // the loopback servers used by the tile and geocoder tests.
        view_.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        view_.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view_.resize(900, 700);
        view_.show();
        view_.load(QUrl::fromLocalFile(page_path_));
    }

    // Runs the script and spins a local event loop until the callback stores the result or ten
    // seconds pass; on timeout the QVariant stays invalid, so toBool() gives false, toString()
    // gives an empty string and toInt() gives 0.
    QVariant eval(const QString& script) {
        QVariant out;
        bool done = false;
        QEventLoop loop;
        view_.page()->runJavaScript(script, [&](const QVariant& v) {
            out = v;
            done = true;
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!done) loop.exec();
        return out;
    }

    // The typeof check makes this false, not a script error, while the page script has not yet
    // defined OrvaneTest.
    bool ready() {
        return eval(QStringLiteral("typeof OrvaneTest === 'object' && OrvaneTest.ready()")).toBool();
    }
    // Takes the oldest waiting message off the page's queue; an empty string means nothing is
    // waiting, which the tests use to prove that an action sent no message.
    QString poll() { return eval(QStringLiteral("GetGoogleMaps()")).toString(); }
    // Builds PutGoogleMaps(cmd, "field", ...) with each field quoted by lit(); for example put(1,
    // {"Zero", ...}) removes that marker. For 17 the result is one past the index of the next
    // moved marker, or 0 when none is left.
    int put(int cmd, const QStringList& fields = {}) {
        QString args = QString::number(cmd);
        for (const QString& f : fields) args += QLatin1Char(',') + lit(f);
        return eval(QStringLiteral("PutGoogleMaps(%1)").arg(args)).toInt();
    }
    QVariantList markers() { return eval(QStringLiteral("OrvaneTest.markers()")).toList(); }
    QString info() { return eval(QStringLiteral("OrvaneTest.infoText()")).toString(); }
    // Waits for the page and takes the ready text.
    bool start() {
        // Tries up to 300 times with 50 ms between tries, about fifteen seconds plus the time eval
        // needs; the first poll then has to be the title, which also removes it from the queue.
        for (int i = 0; i < 300 && !ready(); ++i) QTest::qWait(50);
        return poll() == kTitle;
    }

    // The outcome of write_map_page; the tests read its status and first_marker_row.
    map::PageResult result;

  private:
    // Members are destroyed in reverse order, so the view goes first and the temporary folder
    // holding the page goes last.
    QTemporaryDir dir_;
    QString page_path_;
    table::Document doc_;
    QWebEngineView view_;
};

// Whether the info window of Taipei 101 shows the latitude first.
bool latitude_first(const QString& info) {
    // Both numbers must be present, so text in degrees, minutes and seconds, where neither decimal
    // appears, also gives false.
    const auto lat = info.indexOf(QStringLiteral("25.03364"));
    const auto lng = info.indexOf(QStringLiteral("121.56432"));
    return lat >= 0 && lng >= 0 && lat < lng;
}

std::vector<PoiFields> three_rows() {
    // Four rows but three markers: the row with kNoCoord longitude gets none, while "Zero" with
    // longitude 0 keeps one, so marker 1 is "Zero" and marker 2 is "Harbour".
    return {poi(u"Taipei 101", 12156432, 2503364, u"02 8101 8800", u"Xinyi"),
            poi(u"no place", kNoCoord, 2500000, u"", u"left out"),
            poi(u"Zero", 0, -5, u"", u""),
            poi(u"Harbour", 12028612, 2262064, u"07", u"Kaohsiung")};
}

}  // namespace

// Each test builds its own PageHarness, so no page state carries over from one test to the next.
class MapPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void oneMarkerPerRowAndReadyFirst();
    void putCommandsAddRemoveAndRedraw();
    void dragAndUpdateGiveTheOldAndNewValues();
    void movedMarkersAreWalkedOneByOne();
    void pageActionsSendTheirMessages();
    void newMarkerIsAddedOrInserted();
    void hostileNameStaysText();
    void deadTileServerStillReady();
    void searchResultsBecomePois();
    void terminateWithoutTheMapScript();
};

void MapPageTest::oneMarkerPerRowAndReadyFirst() {
    PageHarness h(three_rows());
    QVERIFY(h.result.status.ok());
    QCOMPARE(h.result.first_marker_row, 0);
    // start() has already taken the title, so an empty poll shows that no other message waits
    // after loading.
    QVERIFY(h.start());
    QCOMPARE(h.poll(), QString());
    const QVariantList m = h.markers();
    QCOMPARE(m.size(), 3);
    QCOMPARE(m[0].toStringList(), (QStringList{"Taipei 101", "121.56432", "25.03364", "02 8101 8800", "Xinyi"}));
    QCOMPARE(m[1].toStringList(), (QStringList{"Zero", "0.00000", "-0.00005", "", ""}));
    QCOMPARE(m[2].toStringList(), (QStringList{"Harbour", "120.28612", "22.62064", "07", "Kaohsiung"}));
    // Checks that the markers were drawn, retrying for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(h.eval(QStringLiteral("OrvaneTest.drawn()")).toBool(), 10000);
}

void MapPageTest::putCommandsAddRemoveAndRedraw() {
    PageHarness h(three_rows());
    QVERIFY(h.start());
    // 1 removes the marker with these five fields; "-0.00000" is 0.
    QCOMPARE(h.put(1, {"Zero", "-0.00000", "-0.00005", "", ""}), 0);
    QCOMPARE(h.markers().size(), 2);
    // Fields that differ remove nothing.
    h.put(1, {"Harbour", "120.28612", "22.62064", "07", "other memo"});
    QCOMPARE(h.markers().size(), 2);
    // 0 adds a marker it does not know and opens its info window.
    QCOMPARE(h.put(0, {"Added", "121.00000", "24.00000", "", "new memo"}), 0);
    QCOMPARE(h.markers().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(h.info().contains(QStringLiteral("Added")), 5000);
    QVERIFY(h.info().contains(QStringLiteral("new memo")));
    // 0 on a known marker opens it without adding one.
    h.put(0, {"Taipei 101", "121.56432", "25.03364", "02 8101 8800", "Xinyi"});
    QCOMPARE(h.markers().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(h.info().contains(QStringLiteral("Taipei 101")), 5000);
    QVERIFY(latitude_first(h.info()));
    // 3..10 redraw the open info window in the new notation.
    h.put(3);
    QVERIFY(!latitude_first(h.info()));
    h.put(5);
    QVERIFY(h.info().contains(QString::fromUtf8("121\u00b0 33' 51.55\"")));
    h.put(7);
    QVERIFY(h.info().contains(QString::fromUtf8("E 121\u00b0 33' 51.55\"")));
    QVERIFY(h.info().contains(QString::fromUtf8("N 25\u00b0 02' 01.10\"")));
    // The coordinates under the pointer follow the same notation.
    QCOMPARE(h.eval(QStringLiteral("g_map.fire('mousemove', {latlng: L.latLng(25.03364, 121.56432)});"
                                   "document.querySelector('.orv-pointer').textContent")).toString(),
             QString::fromUtf8("E 121\u00b0 33' 51.55\", N 25\u00b0 02' 01.10\""));
    // After 6, 8 and 4 the info window again lists latitude before longitude, as it did before
    // put(3).
    h.put(6);
    h.put(8);
    h.put(4);
    QVERIFY(latitude_first(h.info()));
    // Without both coordinates only the info window closes.
    h.put(0, {"no place", "", "25.00000", "", "left out"});
    // A row without both coordinates has no marker: nothing is added, no message is sent and the
    // open info window is closed.
    QCOMPARE(h.info(), QString());
    QCOMPARE(h.markers().size(), 3);
    QCOMPARE(h.poll(), QString());
}

void MapPageTest::dragAndUpdateGiveTheOldAndNewValues() {
    PageHarness h(three_rows());
    QVERIFY(h.start());
    // Arguments are marker index, latitude, longitude; the message later reports 120.30000,
    // 22.70000 as the new longitude and latitude.
    QVERIFY(h.eval(QStringLiteral("OrvaneTest.drag(2, 22.7, 120.3)")).toBool());
    h.eval(QStringLiteral("OrvaneTest.click(2)"));
    // A click sends code 3 with the marker's stored five fields, still the old place, not the
    // dragged one.
    QCOMPARE(h.poll(), tab({"<", "3", "Harbour", "120.28612", "22.62064", "07", "Kaohsiung"}));
    // The moved marker shows how far it went, in the table's unit.
    QTRY_VERIFY_WITH_TIMEOUT(h.info().contains(QStringLiteral(" km")), 5000);
    h.put(10);
    QVERIFY(h.info().contains(QStringLiteral(" mi")));
    QVERIFY(h.eval(QStringLiteral("OrvaneTest.act('OnUpdate', 2)")).toBool());
    // The update message carries the old five fields and then the new longitude, latitude and
    // memo.
    QCOMPARE(h.poll(), tab({"<", "2", "Harbour", "120.28612", "22.62064", "07", "Kaohsiung",
                            "120.30000", "22.70000", "Kaohsiung"}));
    QCOMPARE(h.poll(), QString());
    // Taken over: no longer moved, so the walk finds nothing.
    QCOMPARE(h.put(17), 0);
    // Undo on a moved marker puts it back without a message.
    h.eval(QStringLiteral("OrvaneTest.drag(0, 10, 10)"));
    h.eval(QStringLiteral("OrvaneTest.act('OnUndo', 0)"));
    QCOMPARE(h.markers()[0].toStringList()[1], QStringLiteral("121.56432"));
    QCOMPARE(h.poll(), QString());
}

void MapPageTest::movedMarkersAreWalkedOneByOne() {
    PageHarness h(three_rows());
    QVERIFY(h.start());
    h.eval(QStringLiteral("OrvaneTest.drag(0, 25.1, 121.6)"));
    h.eval(QStringLiteral("OrvaneTest.drag(2, 22.5, 120.2)"));
    // Markers 0 and 2 were dragged: put(17) gives 1, one past index 0, and put(17 + 1) goes on to
    // give 3, one past index 2; the next call gives 0.
    const int first = h.put(17);
    QCOMPARE(first, 1);
    QCOMPARE(h.poll(), tab({"<", "2", "Taipei 101", "121.56432", "25.03364", "02 8101 8800", "Xinyi",
                            "121.60000", "25.10000", "Xinyi"}));
    const int second = h.put(17 + first);
    QCOMPARE(second, 3);
    QCOMPARE(h.poll(), tab({"<", "2", "Harbour", "120.28612", "22.62064", "07", "Kaohsiung",
                            "120.20000", "22.50000", "Kaohsiung"}));
    QCOMPARE(h.put(17 + second), 0);
    QCOMPARE(h.poll(), QString());
}

void MapPageTest::pageActionsSendTheirMessages() {
    PageHarness h(three_rows());
    QVERIFY(h.start());
    // Editing field 4 of marker 0 queues code 5, deleting marker 1 queues code 4 with Zero's
    // fields, and the drag moves Taipei 101 so the restore below has something to put back.
    h.eval(QStringLiteral("OrvaneTest.edit(0, 4)"));
    h.eval(QStringLiteral("OrvaneTest.act('OnDelete', 1)"));
    h.eval(QStringLiteral("OrvaneTest.drag(0, 25, 121)"));
    // The context menu: update all markers, restore all markers.
    const auto menu = [&](int item) {
        h.eval(QStringLiteral("showMenu({latlng: L.latLng(24, 121), containerPoint: L.point(50, 50)});"
                              "document.querySelectorAll('.orv-menu-item')[%1].click()").arg(item));
    };
    const QStringList items = h.eval(QStringLiteral(
        "showMenu({latlng: L.latLng(24, 121), containerPoint: L.point(50, 50)});"
        "Array.from(document.querySelectorAll('.orv-menu-item')).map(d => d.textContent)")).toStringList();
    // The labels are in Chinese because the options leave the region at its default.
    QCOMPARE(items.mid(0, 6), (QStringList{QString::fromUtf8("放大"), QString::fromUtf8("縮小"),
                                          QString::fromUtf8("置中"), QString::fromUtf8("顯示全部標記"),
                                          QString::fromUtf8("更新全部標記"), QString::fromUtf8("復原全部標記")}));
    menu(4);
    menu(5);
    // The messages wait in order.
    QCOMPARE(h.poll(), tab({"<", "5", "Taipei 101", "121.56432", "25.03364", "02 8101 8800", "Xinyi", "4"}));
    QCOMPARE(h.poll(), tab({"<", "4", "Zero", "0.00000", "-0.00005", "", ""}));
    QCOMPARE(h.poll(), tab({"<", "2"}));
    QCOMPARE(h.poll(), tab({"<", "3"}));
    QCOMPARE(h.poll(), QString());
    QCOMPARE(h.markers().size(), 2);
    // The restore put the dragged marker back at its stored latitude.
    QCOMPARE(h.markers()[0].toStringList()[2], QStringLiteral("25.03364"));  // back in place
    // The links carry the event names the status help knows.
    h.eval(QStringLiteral("OrvaneTest.click(0)"));
    QTRY_VERIFY_WITH_TIMEOUT(!h.info().isEmpty(), 5000);
    const QString hrefs = h.eval(QStringLiteral(
        "Array.from(document.querySelectorAll('#InfoWnd a')).map(a => a.getAttribute('href')).join(' ')")).toString();
    QVERIFY2(hrefs.contains(QStringLiteral("javascript:OnDelete(1)")), qPrintable(hrefs));
    QVERIFY2(hrefs.contains(QStringLiteral("javascript:OnClose()")), qPrintable(hrefs));
}

void MapPageTest::newMarkerIsAddedOrInserted() {
    // Runs once without and once with the speed camera option, which changes the new marker's
    // default name, phone and memo fields.
    for (bool cameras : {false, true}) {
        map::PageOptions o;
        o.speed_cameras = cameras;
        PageHarness h(three_rows(), o);
        QVERIFY(h.start());
        // The three existing markers take indexes 0 to 2, so the new one is 3.
        const int i = h.eval(QStringLiteral("OrvaneTest.addAt(24.5, 121.25)")).toInt();
        QCOMPARE(i, 3);
        QTRY_VERIFY_WITH_TIMEOUT(h.info().contains(QStringLiteral("121.25000")), 5000);
        h.eval(QStringLiteral("OrvaneTest.act('OnInsert', %1)").arg(i));
        // An insert message splits into seven parts: "<", code 1, name, longitude, latitude, phone
        // and memo.
        const QStringList f = h.poll().split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 7);
        QCOMPARE(f[1], QStringLiteral("1"));
        QCOMPARE(f[3], QStringLiteral("121.25000"));
        QCOMPARE(f[4], QStringLiteral("24.50000"));
        if (cameras) {
            QCOMPARE(f[2], QString::fromStdString(strings::text(str::kSpeedCameraName)));
            QCOMPARE(f[5], QStringLiteral("60"));
            QCOMPARE(f[6], QString::fromStdString(strings::text(str::kCameraFixed)));
        } else {
            QVERIFY2(f[2].startsWith(QStringLiteral("New POI ")), qPrintable(f[2]));
        }
        // Taken into the table: the host's show command finds it.
        h.put(0, f.mid(2, 5));
        QCOMPARE(h.markers().size(), 4);
        const int j = h.eval(QStringLiteral("OrvaneTest.addAt(23, 120)")).toInt();
        h.eval(QStringLiteral("OrvaneTest.act('OnAdd', %1)").arg(j));
        // The add action uses code 0 where the insert action above used 1.
        QCOMPARE(h.poll().section(QLatin1Char('\t'), 1, 1), QStringLiteral("0"));
        // A new marker removed from the map sends nothing.
        const int k = h.eval(QStringLiteral("OrvaneTest.addAt(22, 120)")).toInt();
        h.eval(QStringLiteral("OrvaneTest.act('OnRemove', %1)").arg(k));
        QCOMPARE(h.poll(), QString());
        // Three original markers, the inserted one and the one from the add action; the marker
        // removed with OnRemove is gone.
        QCOMPARE(h.markers().size(), 5);
    }
}

void MapPageTest::hostileNameStaysText() {
    // The phone holds a double quote, an apostrophe and a backslash, and the memo a line separator
    // and a closing tag, so escaping is checked both in the written page and in the message text.
    PageHarness h({poi(kHostile.toStdU16String(), 12100000, 2500000, u"\"'\\", u"a\u2028b</div>")});
    QVERIFY(h.start());
    const QStringList m = h.markers()[0].toStringList();
    QCOMPARE(m[0], kHostile);
    QCOMPARE(m[3], QStringLiteral("\"'\\"));
    QCOMPARE(m[4], QString::fromUtf16(u"a\u2028b</div>"));
    h.eval(QStringLiteral("OrvaneTest.click(0)"));
    QTRY_VERIFY_WITH_TIMEOUT(h.info().contains(kHostile), 5000);
    // The first region's page speaks Chinese.
    QVERIFY(h.info().startsWith(QString::fromUtf8("名稱")));
    QCOMPARE(h.poll(), tab({"<", "3", kHostile, "121.00000", "25.00000", "\"'\\", QString::fromUtf16(u"a\u2028b</div>")}));
    // Gives any inserted image time to fail loading before checking that nothing ran.
    QTest::qWait(300);
    QCOMPARE(h.eval(QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
    QCOMPARE(h.eval(QStringLiteral("document.querySelectorAll('img[src=\"x\"]').length")).toInt(), 0);
}

void MapPageTest::deadTileServerStillReady() {
    // A port that was free a moment ago: nothing answers there.
    test::LoopbackServer probe;
    probe.start();
    const std::string dead = probe.url("/");
    probe.stop();
    map::PageOptions o;
    o.tile_url = dead + "{z}/{x}/{y}.png";
    o.tile_attribution = "<a href=\"http://127.0.0.1:1/copyright\">Dead</a> tiles";
    PageHarness h(three_rows(), o);
    QVERIFY(h.start());
    QCOMPARE(h.markers().size(), 3);
    QVERIFY(h.eval(QStringLiteral("document.body.textContent")).toString().contains(QStringLiteral("Dead tiles")));
    // A web link in the attribution does not take the page away.
    h.eval(QStringLiteral("document.querySelector('.leaflet-control-attribution a').click()"));
    QTest::qWait(300);
    QVERIFY(h.eval(QStringLiteral("typeof OrvaneTest === 'object' && location.protocol === 'file:'")).toBool());
}

void MapPageTest::searchResultsBecomePois() {
    test::LoopbackServer server;
    server.http().Get("/search", [](const httplib::Request& req, httplib::Response& res) {
        // The page is loaded from a file URL, so the answers need this header for the page script
        // to read them.
        res.set_header("Access-Control-Allow-Origin", "*");
        // Any query other than "harbour" gets an empty result list.
        if (req.get_param_value("q") != "harbour") {
            res.set_content("[]", "application/json");
            return;
        }
        res.set_content(R"([{"name":"Pier <2>|East","display_name":"Pier 2, Gushan, Kaohsiung",)"
                        R"("lat":"22.62","lon":"120.28"}])",
                        "application/json");
    });
    server.http().Get("/reverse", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(R"({"display_name":"New Street 5, Taipei","lat":"25.1","lon":"121.6"})",
                        "application/json");
    });
    server.start();
    map::PageOptions o;
    o.geocoder = 0;
    o.geocoder_base = server.url("");
    o.update_memo = true;
    PageHarness h(three_rows(), o);
    QVERIFY(h.start());
    h.eval(QStringLiteral("OrvaneTest.search('harbour')"));
    QTRY_VERIFY_WITH_TIMEOUT(h.eval(QStringLiteral("g_aFound.length")).toInt() == 1, 5000);
    h.eval(QStringLiteral("OrvaneTest.act('OnLsInsert', 0)"));
    // The expected name shows ">" and "|" dropped from "Pier <2>|East"; the memo comes from
    // display_name, the phone is empty and the coordinates get five decimals.
    QCOMPARE(h.poll(), tab({"<", "1", "Pier <2East", "120.28000", "22.62000", "", "Pier 2, Gushan, Kaohsiung"}));
    // With the memo option on, a taken-over marker's memo is its new address.
    h.eval(QStringLiteral("OrvaneTest.drag(0, 25.1, 121.6)"));
    // Waits for the reverse lookup answer to fill in the dragged marker's new memo.
    QTRY_VERIFY_WITH_TIMEOUT(h.eval(QStringLiteral("g_oNewMemo[1] ? g_oNewMemo[1].memo : ''")).toString() ==
                                 QStringLiteral("New Street 5, Taipei"), 5000);
    h.eval(QStringLiteral("OrvaneTest.act('OnUpdate', 0)"));
    QCOMPARE(h.poll(), tab({"<", "2", "Taipei 101", "121.56432", "25.03364", "02 8101 8800", "Xinyi",
                            "121.60000", "25.10000", "New Street 5, Taipei"}));
}


void MapPageTest::terminateWithoutTheMapScript() {
    // Our page script without Leaflet, and no script at all: either way the
    // page leaves the terminate text for the host.
    for (bool with_page_script : {true, false}) {
        QTemporaryDir assets;
        if (with_page_script) {
            // Only the two page scripts are copied, so the map library is missing; in the second
            // pass the asset folder stays empty.
            for (const char* name : {"orvane-map.js", "orvane-markers.js"}) {
                QVERIFY(QFile::copy(QDir(gui::map_assets_dir()).filePath(QLatin1String(name)),
                                    QDir(assets.path()).filePath(QLatin1String(name))));
            }
        }
        map::PageOptions o;
        o.region = 2;  // English page texts
        o.assets_url = QUrl::fromLocalFile(assets.path() + QLatin1Char('/')).toString().toStdString();
        PageHarness h(three_rows(), o);
        // Each poll takes the message away: wait for the first one.
        QString first;
        // Waits up to 300 times 50 ms; the loop stops at the first non-empty message, because each
        // poll removes the message it returns.
        for (int i = 0; i < 300 && first.isEmpty(); ++i) {
            QTest::qWait(50);
            first = h.poll();
        }
        QCOMPARE(first, QStringLiteral("Terminate Google Maps"));
        QCOMPARE(h.poll(), QString());
        if (with_page_script) {
            QVERIFY(h.eval(QStringLiteral("document.body.textContent")).toString().contains(
                QStringLiteral("cannot be shown")));
        }
    }
}

int main(int argc, char** argv) {
    // Qt WebEngine needs shared OpenGL contexts, and this attribute only takes effect when set
    // before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    MapPageTest t;
    // The application object must exist before the test object runs, because every harness creates
    // widgets and web views.
    return QTest::qExec(&t, argc, argv);
}

#include "map_page_test.moc"

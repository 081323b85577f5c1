// Looking up coordinates from the window against a fake geocoding service
// (the settings' geocoder URL points at it), and the hand-off of the
// selection to the desktop's KML viewer.
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

#include "gui/desktop_handler.h"
#include "gui/tool_commands.h"
#include "loopback_server.h"
#include "window_fixture.h"

namespace {

table::PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat,
                     std::u16string memo = {}) {
    return table::PoiFields{table::RowText(name, u"", memo), lon, lat};
}

void load(Window& w, std::vector<table::PoiFields> rows) {
    for (auto& r : rows) w.app.table().append_bulk(std::move(r));
    w.app.table().finish_bulk();
    w.view()->sync_selection_from_core();
}

// Takes the URLs the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

class GeocodeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // 1027 without a selection: the row lacking coordinates is asked for, its
    // coordinates and memo are written as one undo step; a denied request
    // ends in an information box.
    void looksUpCoordinatesFromTheService() {
        std::atomic<bool> deny{false};
        std::atomic<int> asked{0};
        test::LoopbackServer server;
        server.http().Get("/maps/api/geocode/xml",
                          [&](const httplib::Request& req, httplib::Response& res) {
                              ++asked;
                              std::string body = "<status>ZERO_RESULTS</status>";
                              if (deny) {
                                  body = "<status>REQUEST_DENIED</status>";
                              } else if (req.get_param_value("address") == "Taipei 101") {
                                  body = "<result><formatted_address>Taipei 101, Xinyi"
                                         "</formatted_address><location><lat>25.0339</lat>"
                                         "<lng>121.5645</lng></location></result>";
                              }
                              res.set_content(body, "text/xml");
                          });
        server.start();
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("orvane.ini"));
        base::IniStore store;
        store.write_string("Map", "Geocoder", "google");
        store.write_string("Map", "Geocoder URL", "http://" + server.host());
        QVERIFY(store.save_file(ini.toStdString()));

        Window w(gui::MainWindow::Options{ini.toStdString()});
        load(w, {poi(u"A", table::kNoCoord, table::kNoCoord, u"Taipei 101 (top)"),
                 poi(u"B", 100000, 200000, u"has coordinates"),
                 poi(u"C", table::kNoCoord, table::kNoCoord, u"Nowhere")});
        w.app.table().select_all(false);
        QVERIFY(w.enabled(cmd::kQueryCoordinates));
        ScriptedPrompts prompts;
        w.win.run_command(cmd::kQueryCoordinates);
        QCOMPARE(asked.load(), 2);
        QVERIFY(prompts.seen.empty());
        QCOMPARE(w.app.table().row(0).fields.lat, 2503390);
        QCOMPARE(w.app.table().row(0).fields.lon, 12156450);
        QVERIFY(!w.cell(0, table::kColLongitude).isEmpty());
        QCOMPARE(w.cell(0, table::kColMemo), QStringLiteral("Taipei 101 (top) => Taipei 101, Xinyi"));
        QCOMPARE(w.app.table().row(1).fields.lat, 200000);
        QVERIFY(w.app.dirty());
        QVERIFY(!w.win.status()->progress_visible());
        QVERIFY(!QApplication::overrideCursor());

        w.win.run_command(cmd::kUndo);
        QCOMPARE(w.cell(0, table::kColMemo), QStringLiteral("Taipei 101 (top)"));
        QCOMPARE(w.app.table().row(0).fields.lat, table::kNoCoord);

        // A denied request: the message after the loop, as an information box.
        deny = true;
        w.app.table().select_only(2);
        w.view()->sync_selection_from_core();
        w.win.run_command(cmd::kQueryCoordinates);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgQueryServiceDenied});
        QVERIFY(prompts.seen[0].icon == gui::PromptIcon::Information);
        QCOMPARE(w.cell(2, table::kColMemo), QStringLiteral("Nowhere"));
        QVERIFY(!w.win.status()->progress_visible());
        // 1028 on a row without coordinates clears its memo without a request.
        const int before = asked.load();
        w.win.run_command(cmd::kQueryAddress);
        QCOMPARE(asked.load(), before);
        QCOMPARE(prompts.seen.size(), std::size_t{1});
        QCOMPARE(w.cell(2, table::kColMemo), QString());
    }

    // 1046: the selection (two of five) goes into the temporary KML file
    // that the desktop is asked to open; with none selected, all rows. Not
    // for a phonebook; the file goes with the window.
    void handsTheSelectionToTheKmlViewer() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QString path;
        {
            Window w;
            QTRY_VERIFY(!gui::handler_queries_running());
            w.app.host.google_earth = true;  // whatever this machine has
            load(w, {poi(u"One", 1, 1), poi(u"Two", 2, 2), poi(u"Three", 3, 3),
                     poi(u"Four", 4, 4), poi(u"Five", 5, 5)});
            w.app.table().select_all(false);
            w.app.table().select(1, true);
            w.app.table().select(3, true);
            w.view()->sync_selection_from_core();
            QVERIFY(w.enabled(cmd::kGoogleEarth));
            w.win.run_command(cmd::kGoogleEarth);
            QCOMPARE(catcher.urls.size(), 1);
            path = catcher.urls[0].toLocalFile();
            const auto names = [&path] {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly)) return QStringList{QStringLiteral("unreadable")};
                const QString kml = QString::fromUtf8(f.readAll());
                QStringList out;
                const QRegularExpression re(QStringLiteral("<Placemark><name>([^<]*)</name>"));
                for (auto it = re.globalMatch(kml); it.hasNext();) out << it.next().captured(1);
                return out;
            };
            QCOMPARE(names(), (QStringList{QStringLiteral("Two"), QStringLiteral("Four")}));

            w.app.table().select_all(false);
            w.view()->sync_selection_from_core();
            w.win.run_command(cmd::kGoogleEarth);
            QCOMPARE(catcher.urls.size(), 2);
            QCOMPARE(catcher.urls[1].toLocalFile(), path);  // the same file again
            QCOMPARE(names().size(), 5);

            w.app.table().set_kind(table::TableKind::Phonebook);
            QVERIFY(!w.enabled(cmd::kGoogleEarth));
            w.app.table().set_kind(table::TableKind::Ordinary);
            w.app.host.google_earth = false;
            QVERIFY(!w.enabled(cmd::kGoogleEarth));
            w.app.doc().set_modified(false);
        }
        QVERIFY(!QFile::exists(path));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

QTEST_MAIN(GeocodeTest)
#include "geocode_test.moc"

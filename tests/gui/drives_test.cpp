// Drive-mounted devices in the window: the ephemeris dialog against a fake
// download service on loopback with a temporary folder as the device's
// volume, the favourites dialog with its removable drives, and Add Favorite
// handing the link to the desktop's handler of the scheme.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/favourite_link.h"
#include "app/settings.h"
#include "gui/drive_favourites_dialog.h"
#include "gui/drive_watch.h"
#include "gui/ephemeris_dialog.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/desktop_handler.h"
#include "gui/tool_commands.h"
#include "cabinet.h"
#include "loopback_server.h"
#include "window_fixture.h"


namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, so one call can place a file deep under the device's
// volume (for example root/ephem/lto.dat); the temporary stream writes the bytes unchanged and
// closes at the end of the statement.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// then fails the comparisons.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string make_cabinet(const fs::path& dir,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    // When the helper gives no cabinet, the empty string becomes the body the fake service sends.
    return test::make_cabinet(dir, files).value_or(std::string());
}

// The language of the dialogs' texts for one test.
struct Language {
    // Sets the texts' language for one scope; the destructor always restores English, so each loop
    // iteration and each later test starts from English.
    explicit Language(strings::Language lang) { strings::set_language(lang); }
    ~Language() { strings::set_language(strings::Language::En); }
};

// The device's volume and the fake service.
struct Device {
    // Owns the temporary folder; the volume, the cabinet and everything written under it are
    // removed when the Device goes.
    QTemporaryDir dir;
    // The device's volume, a folder with a space in its name inside the temporary folder.
    fs::path root;
    test::LoopbackServer server;
    std::string body;
    // Read by the handler on each request, so a test may set it after construction but before the
    // dialog downloads.
    bool slow = false;
    Device() : root(fs::path(dir.path().toStdString()) / "NAV DEVICE") {
        fs::create_directories(root);
        body = make_cabinet(fs::path(dir.path().toStdString()),
                            {{"lto.dat", "fresh data"}, {"ee_meta.txt", "meta"}});
        // The handler runs on the server's thread and reads slow and body through this, so the
        // Device must outlive every request.
        server.http().Get("/download/Ephemeris.cab", [this](const httplib::Request&,
                                                             httplib::Response& res) {
            if (!slow) {
                res.set_content(body, "application/vnd.ms-cab-compressed");
                return;
            }
            // Slow mode streams 1024-byte pieces with a 10 ms pause before each one and stops once
            // 400 KiB have gone: 400 pieces, at least about 4 seconds, which keeps the update in
            // its Download step long enough for the Esc test to act.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t sent, httplib::DataSink& sink) {
                                                 if (sent >= 400 * 1024) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                 const std::string piece(1024, 'x');
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        server.start();
        // The hook returns a copy of volumes on each query, so plug_in and pop_back take effect at
        // the next check() or scan.
        gui::set_volume_hook([this] { return volumes; });
    }
    // Clears the hook so no later query calls into a destroyed Device.
    ~Device() { gui::set_volume_hook(nullptr); }
    std::string host() const { return "http://" + server.host(); }
    // Starts with "/" alone, flagged false; plug_in appends the device's root flagged true, so the
    // device is always the last entry.
    std::vector<device::Volume> volumes{{"/", false}};
    void plug_in() { volumes.push_back({root, true}); }
};

// Finds a child by object name; the result is nullptr when no child of that type has the name.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

// Takes the links the desktop would open for a scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    // Named "open" because setUrlHandler calls the slot by that name; each link handed over is
    // appended, so the count shows how many were sent.
    void open(const QUrl& url) { urls << url; }
};

class DrivesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The device is found, the data downloaded and unpacked: Close, the new file.
    void ephemerisDialogUpdatesTheDevice() {
        // Runs twice, English then Traditional Chinese, with a fresh Device each time, so server,
        // folder and volumes never carry over.
        for (strings::Language lang : {strings::Language::En, strings::Language::ZhTW}) {
            Language language(lang);
            Device dev;
            // Plugged in before the dialog opens, so the first scan already finds the device.
            dev.plug_in();
            // The old contents make the replacement by the downloaded file visible.
            write(dev.root / "ephem" / "lto.dat", "old");
            gui::EphemerisDialog dlg(dev.host(), nullptr, nullptr);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QVERIFY(!child<QPushButton>(&dlg, "save")->isEnabled());  // busy
            QTRY_VERIFY_WITH_TIMEOUT(dlg.update().finished(), 20000);
            QCOMPARE(read(dev.root / "ephem" / "lto.dat"), std::string("fresh data"));
            QCOMPARE(dlg.status_text(), gui::tr_id(str::kEphemDone));
            auto* close = child<QPushButton>(&dlg, "close");
            QCOMPARE(close->text(), gui::tr_id(str::kButtonClose));
            QVERIFY(close->isEnabled());
            QVERIFY(child<QRadioButton>(&dlg, "globalLocate")->isChecked());
            // Index 1 because "/" is entry 0 and the device was appended after it.
            QCOMPARE(child<QComboBox>(&dlg, "drives")->currentIndex(), 1);
            shoot(dlg, lang == strings::Language::En ? "ephemeris_done_en" : "ephemeris_done_zh");
            close->click();
            QVERIFY(!dlg.isVisible());
        }
    }

    // Without a device: the message, idle controls; plugging the device in
    // refills the list and retries at once.
    void ephemerisDialogRetriesWhenADrivesComes() {
        for (strings::Language lang : {strings::Language::En, strings::Language::ZhTW}) {
            Language language(lang);
            Device dev;
            write(dev.root / "ephem" / "lto.dat", "old");
            gui::EphemerisDialog dlg(dev.host(), nullptr, nullptr);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Only "/" is listed, so the update fails instead of finishing.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.update().failed(), 10000);
            QCOMPARE(dlg.status_text(), gui::tr_id(str::kEphemCannotDetect));
            QVERIFY(child<QPushButton>(&dlg, "retry")->isEnabled());
            QVERIFY(child<QPushButton>(&dlg, "save")->isEnabled());  // "/" is listed
            QCOMPARE(child<QComboBox>(&dlg, "drives")->count(), 1);
            shoot(dlg, lang == strings::Language::En ? "ephemeris_failed_en" : "ephemeris_failed_zh");
            dev.plug_in();
            // check() rescans at once, so the count is compared right after it with no waiting.
            dlg.watch()->check();
            QCOMPARE(child<QComboBox>(&dlg, "drives")->count(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.update().finished(), 20000);
            QCOMPARE(read(dev.root / "ephem" / "lto.dat"), std::string("fresh data"));
            dlg.reject();
        }
    }

    // Esc while the data comes closes the dialog without a message, and the
    // command's progress bar goes.
    void escDuringTheDownloadClosesTheDialog() {
        ScriptedPrompts prompts;
        Device dev;
        dev.slow = true;
        dev.plug_in();
        write(dev.root / "ephem" / "lto.dat", "old");
        // The fake host goes through an ini file, so the window's own command downloads from the
        // loopback service.
        app::EphemerisSettings s;
        s.host = dev.host();
        base::IniStore ini;
        app::write_ephemeris(ini, s);
        QTemporaryDir config;
        const QString file = config.filePath(QStringLiteral("orvane.ini"));
        ini.save_file(file.toStdString());
        gui::MainWindow::Options options{file.toStdString()};
        Window v(options);
        bool pressed = false;
        // A zero-interval timer keeps firing inside the modal loop that run_command enters; it
        // presses Esc once, only when the dialog is the active modal, pumping is on and the step
        // is Download, and then stops itself.
        auto* timer = new QTimer(this);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [&v, &pressed, timer] {
            auto* dlg = qobject_cast<gui::EphemerisDialog*>(QApplication::activeModalWidget());
            if (!dlg || !gui::pumping() || dlg->update().step() != device::EphemerisStep::Download)
                return;
            timer->stop();
            pressed = true;
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        timer->start();
        // Returns only after the dialog has closed.
        v.win.run_command(cmd::kUpdateEphemeris);
        delete timer;
        QVERIFY(pressed);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(prompts.seen.empty());
        QVERIFY(!v.win.status()->progress_visible());
        // The device file still holds "old", so the cancelled download replaced nothing.
        QCOMPARE(read(dev.root / "ephem" / "lto.dat"), std::string("old"));
    }

    // The favourites dialog lists the removable drives as they come, opens
    // on the device's folder, and OK reads the favourites as "Favorites".
    void favouritesDialogFollowsTheDrivesAndOpensTheDevice() {
        ScriptedPrompts prompts;
        Device dev;
        std::string image = "head";
        // Each entry appends a 27-byte record, then the byte 27, then the name's length plus 27,
        // then the name: "Office" adds 27 + 1 + 1 + 6 = 35 bytes with a length byte of 33.
        const auto entry = [&](int kind, const std::string& name) {
            std::string e(27, '\0');
            e[0] = 4, e[2] = static_cast<char>(kind), e[6] = 8, e[16] = 8, e[26] = 27;
            e[8] = 0x10, e[9] = 0x27;   // 10000: 0.1 degree
            e[12] = 0x20, e[13] = 0x4E; // 20000
            image += e + static_cast<char>(27) + static_cast<char>(name.size() + 27) + name;
        };
        entry(3, "Office");
        entry(4, "House");
        image += std::string(40, '\0');
        // The device is not plugged in yet, so the dialog must find this file only after the
        // volume appears.
        write(dev.root / "NAVCORE" / "mapsettings.cfg", image);
        Window w;
        bool seen = false;
        auto* timer = new QTimer(this);
        // Polls every 10 ms for the favourites dialog inside the modal loop of run_command, and
        // does all of its work in a single tick.
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [&] {
            auto* dlg = qobject_cast<gui::FavouritesDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            timer->stop();
            seen = true;
            auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("okButton"));
            // "/" is in volumes but flagged false, so the list stays empty and OK disabled until
            // the device is plugged in.
            QCOMPARE(dlg->drives()->count(), 0);
            QVERIFY(!ok->isEnabled());
            dev.plug_in();
            dlg->watch()->check();
            QCOMPARE(dlg->drives()->count(), 1);
            dlg->drives()->setCurrentRow(0);
            QCOMPARE(fs::path(dlg->candidate().toStdString()), dev.root / "NAVCORE" / "mapsettings.cfg");
            QVERIFY(ok->isEnabled());
            shoot(*dlg, QStringLiteral("favourites_en"));
            // Ticked before OK; the two rows and the home category checked afterwards come from
            // this with the two entries.
            child<QCheckBox>(dlg, "includeHomeRecent")->setChecked(true);
            // The device is taken out and put back: the list follows.
            dev.volumes.pop_back();
            // After the device is taken out the list empties; after it returns, row 0 is selected
            // again before OK.
            dlg->watch()->check();
            QCOMPARE(dlg->drives()->count(), 0);
            dev.plug_in();
            dlg->watch()->check();
            dlg->drives()->setCurrentRow(0);
            ok->click();
        });
        timer->start();
        w.win.run_command(cmd::kOpenFavorites);
        delete timer;
        QVERIFY(seen);
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(w.cell(0, table::kColName), QStringLiteral("Office"));
        QCOMPARE(w.cell(1, table::kColMemo), gui::tr_id(str::kCategoryHome));
        QVERIFY(w.title().startsWith(QStringLiteral("Favorites")));
        QVERIFY(prompts.seen.empty());

        // Opened with a folder chosen before, in Chinese: that folder and its file.
        Language zh(strings::Language::ZhTW);
        // In Chinese, a dialog opened with a folder and true shows that folder, keeps the box
        // ticked and enables OK, because the folder holds the file.
        const QString folder = QString::fromStdString((dev.root / "NAVCORE").string());
        gui::FavouritesDialog dlg(folder, true, nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.folder(), folder);
        QVERIFY(dlg.include_home_recent());
        QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());
        shoot(dlg, QStringLiteral("favourites_zh"));
    }

    // Add Favorite: enabled once the desktop names a handler of the scheme;
    // the link of the selected row goes to it.
    void addFavoriteHandsTheLinkToTheSchemesHandler() {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("fake-xdg-mime"));
        // The fake query prints a handler only when its third argument asks for the tomtomhome
        // scheme, so no other scheme gets one.
        write(script.toStdString(), "#!/bin/sh\n[ \"$3\" = x-scheme-handler/tomtomhome ] && echo home.desktop\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before the window is built so its startup query runs the script, then restored right
        // after so later code uses xdg-mime.
        gui::set_handler_query_program(script);
        Window w;
        gui::set_handler_query_program(QStringLiteral("xdg-mime"));
        // Waited for, because the handler's presence may reach the host only after the window is
        // constructed.
        QTRY_VERIFY(w.app.host.tomtom_home);
        w.open(kSample);
        w.app.table().select_only(0);
        // The core's selection is copied to the view so Add Favorite sees row 0 selected.
        w.view()->sync_selection_from_core();
        QVERIFY(w.enabled(cmd::kAddFavorite));
        UrlCatcher catcher;
        // Routes tomtomhome links to the catcher, and the next line but one removes that route so
        // it never outlives the catcher.
        QDesktopServices::setUrlHandler(QStringLiteral("tomtomhome"), &catcher, "open");
        w.win.run_command(cmd::kAddFavorite);
        QDesktopServices::unsetUrlHandler(QStringLiteral("tomtomhome"));
        QCOMPARE(catcher.urls.size(), 1);
        const QString expected = QString::fromStdString(app::favourite_link(w.app));
        // The encoded link must match favourite_link exactly, byte for byte.
        QCOMPARE(QString::fromLatin1(catcher.urls.front().toEncoded()), expected);
        QVERIFY(expected.startsWith(QStringLiteral("tomtomhome:geo:lat=")));
    }
};

// Generates main; the moc include that follows is needed because Q_OBJECT classes are defined in
// this file.
QTEST_MAIN(DrivesTest)
#include "drives_test.moc"

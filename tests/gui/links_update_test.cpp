// The Help menu's web links (1058..1061) and the new-version notice: the
// links open the [Links] addresses with their buttons held down, a mail link
// that cannot be opened is reported; the notice appears for a newer version
// from a fake update host on loopback, opens the home page when clicked,
// and goes when clicked, when it times out and when the program ends.
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui/help_links.h"
#include "gui/update_notice.h"
#include "loopback_server.h"
#include "window_fixture.h"

namespace {

// Records the addresses opened; answers with `result`.
struct RecordedLinks {
    QList<QUrl> opened;
    bool result = true;
    std::function<void()> on_open;
    RecordedLinks() {
        gui::set_link_opener([this](const QUrl& url) {
            opened << url;
            if (on_open) on_open();
            return result;
        });
    }
    ~RecordedLinks() { gui::set_link_opener(nullptr); }
};

// The update host, answering the version file with `reply` after `delay_ms`.
struct FakeUpdateHost {
    test::LoopbackServer server;
    std::string reply;
    int delay_ms = 0;
    std::atomic<int> hits{0};
    FakeUpdateHost() {
        server.http().Get("/OrvaneApp/Version.inf", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            res.set_content(reply, "text/plain");
        });
        server.start();
    }
    map::UpdateCheckRequest request(const std::string& own = "v0.1.0") const {
        map::UpdateCheckRequest r;
        r.url = map::version_file_url("http://" + server.host());
        r.own_version = own;
        r.now = 900000000;
        return r;
    }
};

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class LinksUpdateTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each link opens its [Links] address (or the default) while its
    // button is held down; the addresses are read when the link is used.
    void helpLinksOpenTheirAddresses() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("orvane.ini");
        write_file(ini, "[Links]\nForum=https://forum.test/board?id=7\n"
                        "Maintainer Mail=mailto:someone@mail.test?subject=Orvane\n");
        Window w;
        w.app.settings().file = ini.toStdString();
        RecordedLinks links;
        QList<bool> held;
        for (int id : {cmd::kLinkTomTomHome, cmd::kLinkForum, cmd::kLinkProgramHome, cmd::kLinkContactAuthor}) {
            QVERIFY2(w.enabled(id), qPrintable(QString::number(id)));
            QToolButton* button = w.win.tool_bar()->button_for(w.win.action(id));
            QVERIFY(button);
            links.on_open = [&held, button] { held << button->isDown(); };
            w.win.action(id)->trigger();
            QVERIFY(!button->isDown());
        }
        QCOMPARE(links.opened, (QList<QUrl>{QUrl("https://orvane.example.org/devices"),
                                            QUrl("https://forum.test/board?id=7"),
                                            QUrl("https://orvane.example.org"),
                                            QUrl("mailto:someone@mail.test?subject=Orvane")}));
        QCOMPARE(held, (QList<bool>{true, true, true, true}));

        // A changed setting counts from the next use on.
        write_file(ini, "[Links]\nHome Page=http://127.0.0.1:1/home\n");
        w.win.run_command(cmd::kLinkProgramHome);
        QCOMPARE(links.opened.back(), QUrl("http://127.0.0.1:1/home"));
    }

    // Only the mail link reports that it could not be opened.
    void failedMailLinkIsReported() {
        Window w;
        ScriptedPrompts prompts;
        RecordedLinks links;
        links.result = false;
        for (int id : {cmd::kLinkTomTomHome, cmd::kLinkForum, cmd::kLinkProgramHome})
            w.win.run_command(id);
        QCOMPARE(links.opened.size(), 3);
        QVERIFY(prompts.seen.empty());
        w.win.run_command(cmd::kLinkContactAuthor);
        QCOMPARE(links.opened.size(), 4);
        QCOMPARE(prompts.ids(), (std::vector<int>{str::kMsgCannotStartMail}));
        QCOMPARE(prompts.seen[0].icon, gui::PromptIcon::Information);
    }

    // A newer version on the update host: the icon with its message, the
    // time remembered; a click opens the home page and removes the icon.
    void newerVersionShowsTheNoticeAndItsClickOpensTheHomePage() {
        Window w;
        RecordedLinks links;
        FakeUpdateHost host;
        host.reply = "v0.10.0 English";  // 10 is newer than the program's 1
        long long remembered = 0;
        auto* notice = new gui::UpdateNotice(
            &w.win, [&w] { w.win.run_command(cmd::kLinkProgramHome); },
            [&remembered](long long now) { remembered = now; });
        notice->set_tray_available(true);
        QSignalSpy checked(notice, &gui::UpdateNotice::checked);
        notice->start(host.request("v0.1.0"));
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.at(0).at(0).toInt(), static_cast<int>(map::UpdateOutcome::Newer));
        QVERIFY(notice->tray());
        QVERIFY(notice->tray()->isVisible());
        QCOMPARE(notice->shown_title(), QString::fromStdString(strings::text(str::kUpdateBalloonTitle)));
        QCOMPARE(notice->shown_text(),
                 "v0.10.0 English" + QString::fromStdString(strings::text(str::kUpdateBalloonClick)));
        QVERIFY(notice->shown_text().contains(QLatin1Char('\n')));
        QCOMPARE(remembered, 900000000LL);
        QVERIFY(links.opened.isEmpty());

        Q_EMIT notice->tray()->messageClicked();
        QVERIFY(!notice->tray());
        QCOMPARE(links.opened, (QList<QUrl>{QUrl("https://orvane.example.org")}));
        // A second notice is not shown by the same check.
        delete notice;
    }

    // The same or an older version, or no notification area: no icon,
    // nothing remembered.
    void noNoticeForTheSameVersionOrWithoutATray() {
        Window w;
        FakeUpdateHost host;
        struct Case {
            std::string reply;
            bool tray;
            map::UpdateOutcome outcome;
        };
        const Case cases[] = {
            {"v0.1.0 English", true, map::UpdateOutcome::NotNewer},
            {"v0.1.0", true, map::UpdateOutcome::Refused},
            {"v9.0 English", false, map::UpdateOutcome::Newer},
        };
        for (const Case& c : cases) {
            host.reply = c.reply;
            bool remembered = false;
            gui::UpdateNotice notice(&w.win, nullptr, [&remembered](long long) { remembered = true; });
            notice.set_tray_available(c.tray);
            QSignalSpy checked(&notice, &gui::UpdateNotice::checked);
            notice.start(host.request("v0.1.0"));
            QVERIFY(checked.wait(10000));
            QCOMPARE(checked.at(0).at(0).toInt(), static_cast<int>(c.outcome));
            QVERIFY(!notice.tray());
            QVERIFY(!remembered);
        }
        // Without a notification area (offscreen) the window starts no check.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(gui::start_update_check(w.win, "v0.1.0") == nullptr);
            QCOMPARE(host.hits.load(), 3);
        }
    }

    // The icon goes when its message times out, and with the program.
    void iconGoesOnTimeOutAndAtTheEnd() {
        Window w;
        auto* notice = new gui::UpdateNotice(&w.win, nullptr, nullptr);
        notice->set_tray_available(true);
        notice->set_message_ms(50);
        QVERIFY(notice->show_notice("v9.9 x", 1));
        QVERIFY(notice->tray());
        QTRY_VERIFY_WITH_TIMEOUT(!notice->tray(), 5000);

        notice->set_message_ms(60000);
        QVERIFY(notice->show_notice("v9.9 x", 1));
        QPointer<QSystemTrayIcon> icon = notice->tray();
        QVERIFY(icon);
        delete notice;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!icon);
    }

    // The message holds at most 255 characters, never half a character.
    void longReplyIsCut() {
        const QString reply = "v9 " + QString(300, QLatin1Char('x'));
        QCOMPARE(gui::UpdateNotice::message_text(reply).size(), 255);
        QCOMPARE(gui::UpdateNotice::message_text(reply), reply.left(255));
        QString pair = "v9 " + QString(251, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x97\xBA");
        QCOMPARE(pair.size(), 256);
        QCOMPARE(gui::UpdateNotice::message_text(pair), pair.left(254));
        const QString short_reply = "v9 new";
        QCOMPARE(gui::UpdateNotice::message_text(short_reply),
                 short_reply + QString::fromStdString(strings::text(str::kUpdateBalloonClick)));
    }

    // Ending the program while the update host has not answered yet does
    // not wait for the answer, and nothing is shown afterwards.
    void endingDuringTheCheckDoesNotWaitForTheHost() {
        Window w;
        FakeUpdateHost host;
        host.reply = "v9.0 English";
        host.delay_ms = 3000;
        bool remembered = false;
        auto* notice = new gui::UpdateNotice(&w.win, nullptr, [&remembered](long long) { remembered = true; });
        notice->set_tray_available(true);
        QSignalSpy checked(notice, &gui::UpdateNotice::checked);
        notice->start(host.request("v0.1.0"));
        QTRY_VERIFY_WITH_TIMEOUT(host.hits.load() == 1, 5000);
        delete notice;
        QTest::qWait(50);
        QCOMPARE(checked.count(), 0);
        QVERIFY(!remembered);
    }
};

QTEST_MAIN(LinksUpdateTest)
#include "links_update_test.moc"

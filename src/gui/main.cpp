// orvane: the desktop editor. Reads the settings, opens the main window where
// it was left, opens the file named on the command line (or, with "Open Last",
// the most recent file) and runs until the window closes.
//
//   orvane [FILE]
//   orvane FILE FILE...   (one window each: the first here, each further one
//                          in a program of its own started with the same
//                          options; a file manager passes the files chosen
//                          together so)
//   orvane --screenshot OUT.png [--size WxH] [FILE]   (draws the window into a
//                                                     picture and ends)
//   orvane --map --screenshot OUT.png FILE   (opens FILE, shows it on the map
//                                            and draws the window once the
//                                            page has drawn its markers)
//   orvane --command ID ... (runs these command ids once the file is open)
//   orvane --timing [FILE]   (prints when the first rows were drawn and the
//                            memory in use, and ends)
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "base/ini_store.h"
#include "app/settings.h"
#include "base/strings.h"
#include "app/recent_files.h"
#include "gui/icons.h"
#include "gui/main_window.h"
#include "gui/map_pane.h"
#include "gui/poi_view.h"
#include "gui/update_notice.h"
#include "gui/qt_text.h"
#include "gui/window_effects.h"
#include "gui/window_placement.h"

using namespace orv;

namespace {
// The memory figures of this process ("VmRSS", "VmHWM") in kB.
QString memory_line() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList parts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
            parts << QString::fromLatin1(line.simplified());
    }
    return parts.join(QStringLiteral(", "));
}

// Reports the first paint of the table that shows rows.
class FirstRowsProbe : public QObject {
  public:
    FirstRowsProbe(QAbstractItemView* view, const QElapsedTimer& clock,
                   std::function<void()> refresh)
        : view_(view), clock_(clock), refresh_(std::move(refresh)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && view_->model()->rowCount() > 0 && !done_) {
            done_ = true;
            const qint64 ms = clock_.elapsed();
            const int rows = view_->model()->rowCount();
            QTimer::singleShot(0, [this, ms, rows] {
                std::fprintf(stderr, "first rows drawn after %lld ms (%d rows); %s\n",
                             static_cast<long long>(ms), rows, qPrintable(memory_line()));
                // Then page through the table and time each step, drawing included.
                QScrollBar* bar = view_->verticalScrollBar();
                QElapsedTimer t;
                t.start();
                constexpr int kPages = 200;
                for (int k = 1; k <= kPages; ++k) {
                    bar->setValue(
                        static_cast<int>(static_cast<qint64>(bar->maximum()) * k / kPages));
                    view_->viewport()->repaint();
                }
                std::fprintf(stderr, "%d page jumps drawn, %.2f ms each\n", kPages,
                             static_cast<double>(t.elapsed()) / kPages);
                t.restart();
                refresh_();
                std::fprintf(stderr, "command states and status bar refreshed in %lld ms\n",
                             static_cast<long long>(t.elapsed()));
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QAbstractItemView* view_;
    const QElapsedTimer& clock_;
    std::function<void()> refresh_;
    bool done_ = false;
};
// The program's own options; what remains names the file to open.
struct CommandLine {
    QString screenshot;
    QSize screenshot_size;
    bool timing = false;
    bool map = false;
    QList<int> commands;
    std::string path;  // one path, taken whole even when it holds blanks; absolute
    QStringList more_paths;  // further files, each for a program of its own; absolute
    QStringList options;     // the options, as given to those programs
};

CommandLine parse_command_line(const QStringList& args) {
    CommandLine c;
    QStringList rest;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            c.screenshot = args[++i];
        } else if (args[i] == QLatin1String("--command") && i + 1 < args.size()) {
            c.options << args[i] << args[i + 1];
            c.commands << args[++i].toInt();
        } else if (args[i] == QLatin1String("--timing")) {
            c.timing = true;
        } else if (args[i] == QLatin1String("--map")) {
            c.map = true;
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() == 2) c.screenshot_size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            rest << args[i];
        }
    }
    // Made absolute now: the document's path and the recent list must name
    // this file whatever folder the program is later run from. Arguments
    // that name a file only together are one name that holds blanks; when
    // the first names a file of its own, each argument is a file.
    const QString joined = rest.join(QLatin1Char(' '));
    if (rest.size() > 1 && !QFileInfo::exists(joined) && QFileInfo(rest[0]).isFile()) {
        c.path = app::absolute_path(rest[0].toStdString());
        for (qsizetype i = 1; i < rest.size(); ++i)
            c.more_paths << QString::fromStdString(app::absolute_path(rest[i].toStdString()));
    } else {
        c.path = app::absolute_path(joined.toStdString());
    }
    return c;
}

// Opens a file in a program of its own, with the given options. It is
// detached from this program's standard streams: they may be pipes that
// close when this program ends, and writing to a closed pipe would end it.
void start_for_file(const QString& path, const QStringList& options) {
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    program.setArguments(options + QStringList{path});
    program.setStandardInputFile(QProcess::nullDevice());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.startDetached();
}

// The settings file, with the program's profile written into it, read into
// settings; the interface language follows them.
app::Settings load_settings(const std::filesystem::path& ini_path) {
    base::IniStore store;
    store.load_file(ini_path);
    app::write_profile(store, {strings::text(str::kProgramTitle), ORVANE_VERSION,
                               "The Orvane developers", "The Orvane developers"});
    store.save_file(ini_path);
    const std::string locale = strings::environment_locale();
    app::Settings settings;
    settings.read(store, locale);
    settings.file = ini_path;
    strings::set_language(strings::resolve_language(settings.language, locale));
    return settings;
}

// Waits until the map page is ready and has drawn its markers (asked every
// 200 ms, for at most 60 s), then writes the window's picture and ends.
void screenshot_when_map_drawn(gui::MainWindow& window, const QString& out) {
    auto* ticker = new QTimer(&window);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(ticker, &QTimer::timeout, &window, [&window, out, ticker, waited] {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "the map page did not finish drawing\n");
            QApplication::exit(1);
            return;
        }
        gui::MapPane* pane = window.map_pane();
        if (!pane->is_open() || !pane->page_ready()) return;
        pane->run_script(QStringLiteral("typeof OrvaneTest === 'object' && OrvaneTest.drawn()"),
                         [&window, out, ticker](const QVariant& drawn) {
                             if (!drawn.toBool() || !ticker->isActive()) return;
                             ticker->stop();
                             // One more moment for the tiles the page asked for.
                             QTimer::singleShot(3000, &window, [&window, out] {
                                 window.refresh_now();
                                 QApplication::exit(window.grab().save(out) ? 0 : 1);
                             });
                         });
    });
    ticker->start(200);
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    // The desktop entry's name: the desktop matches the windows with it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.orvane"));

    const CommandLine cl = parse_command_line(QApplication::arguments());
    const QString& screenshot = cl.screenshot;
    const std::string& command_line_path = cl.path;
    const std::filesystem::path exe_dir =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
    const std::filesystem::path ini_path = app::settings_path(exe_dir);
    app::Settings settings = load_settings(ini_path);
    gui::init_icons();

    app::AppState state(settings);
    gui::MainWindow::Options options{ini_path};
    options.watch_device = true;
    options.exchange = true;
    gui::MainWindow window(state, options);

    // The stored size is the outer one, frame included.
    const app::Placement place = gui::place_at_start(window, state.settings().window);
    if (cl.screenshot_size.isValid()) window.resize(cl.screenshot_size);
    // Faded in to fully opaque when windows fade (the screenshot never waits for it).
    if (screenshot.isEmpty()) gui::start_fade_in(&window, gui::kMainWindowAlpha);
    if (place.show == 3 && screenshot.isEmpty()) {
        window.showMaximized();
    } else {
        window.show();
        // Some window systems tell the frame only once the window is shown:
        // the outer rectangle is placed again with it.
        const QMargins frame = gui::frame_margins(window);
        const QRect outer(place.left, place.top, place.width, place.height);
        QTimer::singleShot(0, &window, [&window, frame, outer] {
            if (!window.isMaximized() && gui::frame_margins(window) != frame)
                gui::set_outer_geometry(window, outer);
        });
    }

    // The new-version check runs on a worker once per start, and further
    // files get programs of their own (not when the program only draws a
    // picture or measures itself).
    if (screenshot.isEmpty() && !cl.timing) {
        gui::start_update_check(window, "v" ORVANE_VERSION);
        for (const QString& path : cl.more_paths) start_for_file(path, cl.options);
    }

    FirstRowsProbe probe(window.table_view(), clock, [&window] {
        window.update_command_states();
        window.refresh_now();
    });
    if (cl.timing) window.table_view()->viewport()->installEventFilter(&probe);

    const int open_command = app::startup_open_command(command_line_path, state.settings());
    QTimer::singleShot(0, &window, [&] {
        if (open_command == app::cmd::kOpenCommandLine) {
            window.open_path(gui::qs(command_line_path));
        } else if (open_command != 0) {
            window.run_command(open_command);
        }
        for (int id : cl.commands) window.run_command(id);
        if (cl.map) window.run_command(app::cmd::kGoogleMaps);
        if (cl.map && !screenshot.isEmpty()) {
            screenshot_when_map_drawn(window, screenshot);
        } else if (!screenshot.isEmpty()) {
            QTimer::singleShot(700, &window, [&] {
                window.refresh_now();
                const bool ok = window.grab().save(screenshot);
                QApplication::exit(ok ? 0 : 1);
            });
        }
    });
    return QApplication::exec();
}

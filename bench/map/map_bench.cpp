// The map page with many POIs in the browser engine, offscreen: the time to
// write the page, the time until the page is ready and until its first paint
// with every marker and cluster, the memory of the engine's processes at that
// point, and the time from a marker taken over on the page (a drag and
// OnUpdate) until its message is read through GetGoogleMaps.
//
//   map_bench [POIS ...]        (default 100000 1000000)
//
// Runs offscreen by itself (QT_QPA_PLATFORM=offscreen unless set; as root the
// engine's sandbox is turned off as it must be).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/map_assets.h"
#include "map/map_page.h"
#include "synthetic_rows.h"
#include "table/document.h"

using namespace orv;

namespace {

QVariant eval(QWebEnginePage* page, const QString& script, int timeout_ms = 60000) {
    QVariant out;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    return out;
}

void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct EngineUse {
    long rss_kib = 0;     // resident memory
    double cpu_s = 0;     // processor time used so far (user + system)
};

// What every descendant of this process whose command is the engine's
// helper (QtWebEngineProcess) uses. The processor time tells the page's
// work apart from waiting on a busy machine.
EngineUse engine_use() {
    std::map<int, int> parent;
    std::map<int, std::string> comm;
    std::map<int, long> ticks;
    QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok) continue;
        std::ifstream stat("/proc/" + name.toStdString() + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        comm[pid] = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::vector<std::string> fields;
        for (std::string f; rest >> f;) fields.push_back(f);
        if (fields.size() < 13) continue;
        parent[pid] = std::atoi(fields[1].c_str());
        // utime and stime are fields 14 and 15 of the line, 12 and 13 here.
        ticks[pid] = std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
    }
    const int self = static_cast<int>(::getpid());
    EngineUse total;
    for (const auto& [pid, ppid] : parent) {
        int p = ppid;
        bool below = false;
        for (int depth = 0; depth < 16 && p > 1; ++depth) {
            if (p == self) {
                below = true;
                break;
            }
            auto it = parent.find(p);
            if (it == parent.end()) break;
            p = it->second;
        }
        if (!below || comm[pid].rfind("QtWebEngine", 0) != 0) continue;
        total.cpu_s += static_cast<double>(ticks[pid]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) total.rss_kib += std::atol(line.c_str() + 6);
        }
    }
    return total;
}

double self_cpu_s() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long self_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

void run(int pois) {
    table::Document doc;
    std::mt19937 rng(42);
    doc.table().reserve(static_cast<std::size_t>(pois));
    for (int i = 0; i < pois; ++i) doc.table().append_bulk(bench::synthetic_row(rng, static_cast<std::size_t>(i)));
    doc.table().finish_bulk();
    std::vector<int> rows(static_cast<std::size_t>(pois));
    for (int i = 0; i < pois; ++i) rows[static_cast<std::size_t>(i)] = i;

    QTemporaryDir dir;
    const QString page_path = dir.filePath(QStringLiteral("ORVbench.htm"));
    map::PageOptions o;
    o.assets_url = gui::map_assets_url().toString().toStdString();
    o.title = "Orvane for TomTom";
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = self_cpu_s();
    const map::PageResult written = map::write_map_page(page_path.toStdString(), doc, rows, o);
    const double write_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double write_cpu_s = self_cpu_s() - cpu0;
    if (!written.status.ok()) {
        std::fprintf(stderr, "map_bench: cannot write the page\n");
        std::exit(1);
    }
    const auto data_bytes = QFile(page_path + QStringLiteral(".js")).size();

    const double engine_cpu0 = engine_use().cpu_s;  // engine processes kept from a page before
    QWebEngineView view;
    view.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    view.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view.resize(1024, 768);
    view.show();
    QElapsedTimer clock;
    clock.start();
    view.load(QUrl::fromLocalFile(page_path));
    QWebEnginePage* page = view.page();
    double ready_s = -1, drawn_s = -1;
    while (clock.elapsed() < 300000) {
        const QVariantList state =
            eval(page, QStringLiteral("typeof OrvaneTest === 'object' ? "
                                      "[OrvaneTest.ready(), OrvaneTest.drawn()] : [false, false]"))
                .toList();
        if (state.size() == 2) {
            if (ready_s < 0 && state[0].toBool()) ready_s = clock.elapsed() / 1000.0;
            if (state[1].toBool()) {
                drawn_s = clock.elapsed() / 1000.0;
                break;
            }
        }
        wait_ms(20);
    }
    if (drawn_s < 0) {
        std::fprintf(stderr, "map_bench: %d POIs: the page did not finish in 300 s\n", pois);
        return;
    }
    const QString title = eval(page, QStringLiteral("GetGoogleMaps()")).toString();
    const EngineUse engine = engine_use();

    // A marker in the middle of the list taken over on the page; the host
    // reads the message on its next poll.
    const int marker = pois / 2;
    QElapsedTimer round;
    round.start();
    eval(page, QStringLiteral("OrvaneTest.drag(%1, 10.5, 20.5); OrvaneTest.act('OnUpdate', %1)").arg(marker));
    QString message;
    while (message.isEmpty() && round.elapsed() < 60000) {
        message = eval(page, QStringLiteral("GetGoogleMaps()")).toString();
    }
    const double update_s = round.elapsed() / 1000.0;

    std::printf("%9d POIs  page %.3f s (CPU %.3f s, %lld MB data)  ready %.2f s  drawn %.2f s "
                "(engine CPU %.2f s)  engine RSS %ld MiB  program RSS %ld MiB  "
                "drag+OnUpdate -> message %.3f s%s%s\n",
                pois, write_s, write_cpu_s, static_cast<long long>(data_bytes / 1000000), ready_s,
                drawn_s, engine.cpu_s - engine_cpu0, engine.rss_kib / 1024, self_rss_kib() / 1024,
                update_s,
                title == QStringLiteral("Orvane for TomTom") ? "" : "  (no ready text!)",
                message.startsWith(QStringLiteral("<\t2\t")) ? "" : "  (no code-2 message!)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {100000, 1000000};
    if (gui::map_assets_dir().isEmpty()) {
        std::fprintf(stderr, "map_bench: the map assets are not found (ORVANE_MAP_DIR)\n");
        return 1;
    }
    for (int n : counts) run(n);
    return 0;
}

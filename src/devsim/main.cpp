// orvane-devsim: serves a folder the way the navigation device serves its POI
// folder over USB, so that the editor's device commands can be tried without
// a device. Point the editor at it with [Device] Address = 127.0.0.1:PORT.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "devsim/simulator.h"

namespace {

// The help text printed by --help; it also lists the request paths, failure kinds and control
// requests the Simulator's handlers answer, so it should change along with them.
const char* kUsage =
    "Usage: orvane-devsim --root DIR --port N [options]\n"
    "\n"
    "Serves DIR as the navigation device's POI folder, with generated screenshots,\n"
    "until interrupted. Point the editor at it with the setting\n"
    "[Device] Address = 127.0.0.1:N (or orvane-cli device --address 127.0.0.1:N).\n"
    "\n"
    "Options:\n"
    "  --root DIR            the POI folder (created if missing); its files are\n"
    "                        listed, downloaded, deleted and uploaded\n"
    "  --port N              the port (0: any free one, printed at start)\n"
    "  --bind ADDR           the address to listen on (default 127.0.0.1)\n"
    "  --screenshot-kind K   1: BMP screenshots under /dumps; 2: PNG screenshots\n"
    "                        under /personal/screendump (default); 0: none\n"
    "  --fail OP=KIND        answer OP with a failure from the start (repeatable)\n"
    "  --slow-ms N           the delay of the \"slow\" failure (default 3000)\n"
    "  --quiet               no line per request on stderr\n"
    "  --help                this text\n"
    "\n"
    "The device's interface:\n"
    "  GET    /personal/pois              presence (any answer counts)\n"
    "  GET    /personal/pois/?dd          listing page (HTML table: link, date, size)\n"
    "  GET    /personal/pois/NAME.EXT     a file\n"
    "  DELETE /personal/pois/NAME.EXT     delete a file\n"
    "  POST   /personal/pois              multipart/form-data upload (field \"file\")\n"
    "  GET    /dumps, /dumps/NAME.bmp     kind 1 screenshots; /dumps/delete deletes all\n"
    "  GET    /personal/screendump, /personal/screendump/NAME.png\n"
    "                                     kind 2 screenshots\n"
    "Refusals are bodies that begin with \"Error\".\n"
    "\n"
    "Failures (OP: probe, list, get, delete, upload, screenshots, all;\n"
    "KIND: none, error, short, 207, 507, slow, drop):\n"
    "  error   status 200, body \"Error: simulated failure\"\n"
    "  short   status 200, a body of 4 bytes\n"
    "  207     status 207, body \"Status 207 Multi-Status\"\n"
    "  507     status 507, body \"Status 507 Insufficient Storage\"\n"
    "  slow    the normal answer after --slow-ms\n"
    "  drop    the normal answer's length announced, half of it sent, connection closed\n"
    "\n"
    "Control requests while it runs (not part of the device):\n"
    "  POST /_sim/fail?op=OP&kind=KIND    switch a failure on (kind=none: off)\n"
    "  POST /_sim/kind?value=0|1|2        switch the screenshot kind\n"
    "  POST /_sim/reset                   no failures, the screenshots back\n"
    "  e.g. curl -d '' 'http://127.0.0.1:8080/_sim/fail?op=upload&kind=507'\n";

// Reports a usage or start-up error on stderr and ends the process with exit status 2, apart from
// the 0 of --help and of a normal stop.
[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "orvane-devsim: %s\n", text.c_str());
    std::exit(2);
}

// Accepts only a whole non-negative decimal: strtol must consume every character, so "12x" or an
// empty text fail, and values above 65535 * 16 (1048560) are refused before the int cast. Callers
// narrow the range further where they need to.
int number(const std::string& text, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 65535 * 16) fail(std::string(what) + " takes a number");
    return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orv::devsim;
    Options o;
    // Logging is on unless --quiet turns it off.
    o.log = true;
    bool have_root = false, have_port = false;
    // Failures are collected here and applied only once the Simulator exists; later --fail options
    // override earlier ones for the same operation because they are applied in order.
    std::vector<std::pair<std::string, Failure>> failures;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument as this option's value and advances i so the loop skips it; an
        // option at the end without a value ends the program.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--root") {
            o.root = value();
            have_root = true;
        } else if (a == "--port") {
            // number allows up to 1048560, so the port range is checked here; 0 asks for any free
            // port.
            o.port = number(value(), "--port");
            if (o.port > 65535) fail("--port takes 0..65535");
            have_port = true;
        } else if (a == "--bind") {
            o.bind = value();
        } else if (a == "--screenshot-kind") {
            o.screenshot_kind = number(value(), "--screenshot-kind");
            // Negative values are already refused by number, so only the upper bound is checked.
            if (o.screenshot_kind > 2) fail("--screenshot-kind takes 0, 1 or 2");
        } else if (a == "--slow-ms") {
            o.slow_ms = number(value(), "--slow-ms");
        } else if (a == "--quiet") {
            o.log = false;
        } else if (a == "--fail") {
            const std::string v = value();
            const std::size_t eq = v.find('=');
            // Splits at the first '='; with no '=' the kind is absent and the option is refused.
            // For "upload=507" op is "upload" and the kind is whatever failure_named returns for
            // "507".
            const auto kind = eq == std::string::npos ? std::nullopt : failure_named(v.substr(eq + 1));
            const std::string op = v.substr(0, eq);
            if (!kind || (!op_named(op) && op != "all")) fail("--fail takes OP=KIND (see --help)");
            failures.emplace_back(op, *kind);
        } else {
            fail("unknown option '" + std::string(a) + "' (see --help)");
        }
    }
    // Both options are required; --bind, --screenshot-kind and --slow-ms keep the defaults of
    // Options.
    if (!have_root || !have_port) fail("give --root DIR and --port N (see --help)");
    std::error_code ec;
    // The error code is not checked here; is_directory below decides, so an existing folder and a
    // newly created one pass the same test.
    std::filesystem::create_directories(o.root, ec);
    if (!std::filesystem::is_directory(o.root, ec)) fail("cannot use '" + o.root.string() + "' as the root");
    Simulator sim(o);
    // "all" sets every operation; any other name sets only the operation it names.
    for (const auto& [op, kind] : failures) {
        for (int k = 0; k < kOpCount; ++k) {
            if (op == "all" || op_named(op) == static_cast<Op>(k)) sim.set_failure(static_cast<Op>(k), kind);
        }
    }
    // Binding happens before the address is printed, so with --port 0 the printed address holds
    // the port actually chosen.
    if (!sim.bind()) fail("cannot listen on " + o.bind + ":" + std::to_string(o.port));
    std::printf("orvane-devsim: serving %s at http://%s (screenshot kind %d)\n", o.root.string().c_str(),
                sim.address().c_str(), o.screenshot_kind);
    std::fflush(stdout);
    // The server's threads start with SIGINT and SIGTERM blocked; this thread
    // waits for either and then stops the server.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // The mask must be set before sim.start(): new threads inherit the mask of the thread that
    // creates them.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    sim.start();
    int received = 0;
    // Returns once either signal is pending; which one arrived is not used.
    sigwait(&stop_signals, &received);
    // stop ends the listening loop and joins the server thread before main returns.
    sim.stop();
    return 0;
}

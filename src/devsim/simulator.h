// orvane-devsim: a stand-in for the navigation device's web interface. It
// serves a folder of POI files the way the device serves its POI folder, and
// generated screenshots of one of the two kinds, so that the editor's device
// commands can be tried and tested without a device.
//
//   GET    /personal/pois            any answer tells that the device is there
//   GET    /personal/pois/?dd        the listing page: an HTML table, one row per
//                                    file: <a href="/personal/pois/NAME.EXT">
//                                    NAME.EXT</a>, then the date and size cells
//   GET    /personal/pois/NAME.EXT   a file
//   DELETE /personal/pois/NAME.EXT   deletes a file
//   POST   /personal/pois            multipart/form-data upload: every part with
//                                    a filename is stored under that name
//   GET    /dumps                    kind 1: listing of BMP screenshots (the
//                                    link text repeats the path; "latest" is
//                                    the current screen)
//   GET    /dumps/NAME.bmp           kind 1: a screenshot
//   GET    /dumps/delete             kind 1: deletes every screenshot
//   GET    /personal/screendump      kind 2: listing of PNG screenshots
//   GET    /personal/screendump/NAME.png
//                                    kind 2: a screenshot
//
// The folder of the other kind answers "Error: ..." like a missing file does.
// Refusals follow the device's convention: a body that begins with "Error".
//
// Control requests (not part of the device) switch the behaviour while it runs:
//   POST /_sim/fail?op=OP&kind=KIND  OP: probe, list, get, delete, upload,
//                                    screenshots (their listings and files,
//                                    delete-all included) or all; KIND: see
//                                    Failure below, "none" clears
//   POST /_sim/kind?value=0|1|2      screenshot kind offered (0: none)
//   POST /_sim/reset                 no failures, the screenshots back
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orv::devsim {

// What an operation answers instead of its normal answer.
enum class Failure {
    None,
    ErrorBody,  // "error": status 200, body "Error: simulated failure"
    ShortBody,  // "short": status 200, a body of 4 bytes
    Status207,  // "207": status 207, body "Status 207 Multi-Status"
    Status507,  // "507": status 507, body "Status 507 Insufficient Storage"
    Slow,       // "slow": the normal answer after Options::slow_ms
    Drop,       // "drop": the normal answer announced whole, cut off halfway
};

enum class Op { Probe, List, Get, Delete, Upload, Screenshots };
inline constexpr int kOpCount = 6;

std::optional<Failure> failure_named(std::string_view name);
std::optional<Op> op_named(std::string_view name);  // "all" is handled by the caller
std::string_view failure_name(Failure f);
std::string_view op_name(Op op);

struct Options {
    std::filesystem::path root;     // the device's POI folder
    std::string bind = "127.0.0.1";
    int port = 0;                   // 0: any free port
    int screenshot_kind = 2;        // 0 none, 1 BMP under /dumps, 2 PNG under /personal/screendump
    int slow_ms = 3000;             // the delay of Failure::Slow
    bool log = false;               // one line per request on stderr
};

class Simulator {
  public:
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds the address; false when it cannot. port() then tells the port.
    bool bind();
    int port() const { return port_; }
    std::string address() const;  // "host:port", as [Device] Address takes it
    // Serves until stop(): run() on this thread, start() on a thread of its own.
    void run();
    void start();
    void stop();

    void set_failure(Op op, Failure f);
    void set_screenshot_kind(int kind);
    void reset();

    // The screenshots currently held (names without extension).
    std::vector<std::string> screenshots() const;

  private:
    struct Handlers;
    Failure failure(Op op) const;
    int screenshot_kind() const;

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::shared_ptr<Handlers> handlers_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Failure failures_[kOpCount] = {};
    int kind_ = 2;
    std::vector<std::string> shots_;
};

// The generated screenshot: a 480 by 272 picture as a 24-bit BMP or an RGB
// PNG (stored, uncompressed deflate blocks).
std::string screenshot_bmp(int seed);
std::string screenshot_png(int seed);

}  // namespace orv::devsim

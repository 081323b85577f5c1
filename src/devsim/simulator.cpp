/*
 * Serves the POI folder and the screenshot folders over HTTP with httplib, imitating the device
 * and answering with configured failures on request. Simulator owns the server, the screenshot
 * kind, the per-operation failure table and the screenshot names, read and written under mutex_ so
 * control requests and device requests on server threads see consistent values. bind installs the
 * Handlers routes and binds the port; start then runs the listening loop on its own thread until
 * stop. Each handler checks its input, asks failed for the operation's failure, and otherwise
 * builds the normal answer, mostly through reply.
 */
#include "devsim/simulator.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace orv::devsim {
namespace fs = std::filesystem;
namespace {

// The index of each name is cast to Failure, so the order here must match the enumeration's.
constexpr std::string_view kFailureNames[] = {"none", "error", "short", "207", "507", "slow", "drop"};
// Likewise cast to Op by index, and searched up to kOpCount entries.
constexpr std::string_view kOpNames[] = {"probe", "list", "get", "delete", "upload", "screenshots"};

// The screenshots a fresh device holds (kind 1 adds "latest", the current screen).
const std::vector<std::string> kInitialShots = {"screen0001", "screen0002"};

// Escapes the characters that would end the link text or the quoted href early; single quotes pass
// through unchanged.
std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// A path segment in a link target: every byte but the unreserved ones as %XX.
std::string url_escape(std::string_view s) {
    // A space becomes %20, and the two UTF-8 bytes of 'é' become %C3%A9.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(c);
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// The size as the device shows it: bytes up to 1023, then whole k, then M.
std::string size_text(std::uintmax_t bytes) {
    // Sizes round up: 1024 bytes gives 1k, 1025 gives 2k, 1048576 gives 1M and 1048577 gives 2M.
    if (bytes < 1024) return std::to_string(bytes);
    if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + "k";
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + "M";
}

// "dd/mm/yyyy hh:mm" in UTC.
std::string date_text(std::time_t t) {
    std::tm tm{};
    // gmtime_r writes into the local tm rather than shared static storage, as several server
    // threads can build pages at once.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M", &tm);
    return buf;
}

std::time_t file_time(const fs::path& p) {
    struct stat st {};
    // A file whose time cannot be read is listed with time 0, which date_text shows as 01/01/1970
    // 00:00.
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mtime;
}

struct Row {
    std::string file;  // NAME.EXT
    std::string date;
    std::string size;
};

// The device's directory page. `repeat_path` writes the folder into the link
// text as kind-1 pages do.
std::string listing_page(std::string_view folder, const std::vector<Row>& rows, bool repeat_path) {
    std::ostringstream page;
    page << "<html><head><title>" << folder << "</title></head><body>\n<h1>Index of " << folder
         << "</h1>\n<table>\n<tr><th>Name</th><th>Date</th><th>Size</th></tr>\n";
    for (const Row& r : rows) {
        const std::string text = (repeat_path ? std::string(folder) + "/" : std::string()) + r.file;
        page << "<tr><td><a href=\"" << folder << '/' << url_escape(r.file) << "\">" << html_escape(text)
             << "</a></td><td>" << r.date << "</td><td>" << r.size << "</td></tr>\n";
    }
    page << "</table>\n</body></html>\n";
    return page.str();
}

// A file name the device may hold: no folder parts, nothing hidden above the root.
bool plain_name(std::string_view name) {
    // Rejects names such as "..", "a/b" or "a\b" that would not stay a single entry of the root
    // when joined to it, and names longer than 255 bytes.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

bool write_file(const fs::path& path, std::string_view bytes) {
    // The upload is written under a ".devsim-upload-" name and only then renamed onto the target,
    // so the target name changes in one step; poi_rows hides names starting with ".devsim-".
    const fs::path tmp = path.parent_path() / (".devsim-upload-" + path.filename().string());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Checked after write to catch a failed write; leaving the block then closes the stream
        // before the rename.
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

// The body starts with "Error", the form the device's refusals take.
void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content("Error: " + why, "text/plain");
}

}  // namespace

std::optional<Failure> failure_named(std::string_view name) {
    // 7 is the number of entries in kFailureNames.
    for (int i = 0; i < 7; ++i) {
        if (kFailureNames[i] == name) return static_cast<Failure>(i);
    }
    return std::nullopt;
}

std::optional<Op> op_named(std::string_view name) {
    for (int i = 0; i < kOpCount; ++i) {
        if (kOpNames[i] == name) return static_cast<Op>(i);
    }
    return std::nullopt;
}

std::string_view failure_name(Failure f) {
    return kFailureNames[static_cast<int>(f)];
}

std::string_view op_name(Op op) {
    return kOpNames[static_cast<int>(op)];
}

// The request handlers, kept apart from the class's interface.
struct Simulator::Handlers {
    Simulator& sim;

    // Applies the operation's failure; true when the answer is made.
    bool failed(Op op, httplib::Response& res, const std::string& normal_body,
                const std::string& type) const {
        // Read once under the lock, so a control request arriving during this answer does not
        // change the failure midway.
        const Failure f = sim.failure(op);
        switch (f) {
            case Failure::None:
                return false;
            case Failure::ErrorBody:
                res.set_content("Error: simulated failure", "text/plain");
                return true;
            case Failure::ShortBody:
                res.set_content("Err!", "text/plain");
                return true;
            case Failure::Status207:
                res.status = 207;
                res.set_content("Status 207 Multi-Status", "text/plain");
                return true;
            case Failure::Status507:
                res.status = 507;
                res.set_content("Status 507 Insufficient Storage", "text/plain");
                return true;
            case Failure::Slow:
                // Returns false after the delay so the caller goes on to build the normal answer.
                std::this_thread::sleep_for(std::chrono::milliseconds(sim.options_.slow_ms));
                return false;
            case Failure::Drop: {
                // The whole length is announced, half of it sent, then the
                // connection is closed.
                auto body = std::make_shared<std::string>(normal_body.empty() ? std::string(64, 'x')
                                                                              : normal_body);
                res.set_content_provider(
                    body->size(), type.c_str(),
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // Writes from offset up to half, then returns false on the next call to
                        // abort: for a 100-byte body the client is told 100 and receives 50.
                        const std::size_t half = body->size() / 2;
                        if (offset >= half) return false;
                        sink.write(body->data() + offset, half - offset);
                        return true;
                    });
                return true;
            }
        }
        return false;
    }

    void reply(Op op, httplib::Response& res, const std::string& body, const std::string& type) const {
        // When a failure answers, the normal body is only passed along for the drop case.
        if (failed(op, res, body, type)) return;
        res.set_content(body, type);
    }

    std::vector<Row> poi_rows() const {
        std::vector<Row> rows;
        std::error_code ec;
        // With an unreadable root the error-code constructor yields an empty range and the listing
        // has no rows.
        for (const fs::directory_entry& e : fs::directory_iterator(sim.options_.root, ec)) {
            const std::string name = e.path().filename().string();
            // Skips anything but regular files, and the uploader's temporary files.
            if (!e.is_regular_file(ec) || name.rfind(".devsim-", 0) == 0) continue;
            rows.push_back({name, date_text(file_time(e.path())), size_text(e.file_size(ec))});
        }
        // Sorted by byte order of the names, so "B.ov2" comes before "a.ov2".
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.file < b.file; });
        return rows;
    }

    void poi_listing(Op op, httplib::Response& res) const {
        // Probe and List give the same page; the separate Op lets each be made to fail on its own.
        reply(op, res, listing_page("/personal/pois", poi_rows(), false), "text/html; charset=utf-8");
    }

    void poi_file(const httplib::Request& req, httplib::Response& res) const {
        // matches[1] is the part of the path after /personal/pois/ caught by the route's (.+).
        const std::string name = req.matches[1];
        std::string bytes;
        if (!plain_name(name) || !fs::is_regular_file(sim.options_.root / name)) {
            if (!failed(Op::Get, res, {}, "text/plain")) refuse(res, 404, "no such file");
            return;
        }
        std::ifstream in(sim.options_.root / name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        reply(Op::Get, res, bytes, "application/octet-stream");
    }

    void delete_file(const httplib::Request& req, httplib::Response& res) const {
        // The failure is checked before the file is touched, so a simulated failure leaves the
        // file in place.
        if (failed(Op::Delete, res, "OK", "text/plain")) return;
        const std::string name = req.matches[1];
        std::error_code ec;
        if (!plain_name(name) || !fs::is_regular_file(sim.options_.root / name, ec) ||
            !fs::remove(sim.options_.root / name, ec)) {
            refuse(res, 404, "no such file");
            return;
        }
        res.set_content("OK", "text/plain");
    }

    void upload(const httplib::Request& req, httplib::Response& res) const {
        if (!req.is_multipart_form_data() || req.files.empty()) {
            refuse(res, 400, "not a multipart/form-data upload");
            return;
        }
        // Every part's name is checked before any is written, so one bad name stores nothing.
        for (const auto& [field, part] : req.files) {
            if (!plain_name(part.filename)) {
                refuse(res, 400, "bad file name");
                return;
            }
        }
        // Applied after validation: a malformed upload is refused with 400 even when an upload
        // failure is set.
        if (failed(Op::Upload, res, "Status 200 OK", "text/plain")) return;
        for (const auto& [field, part] : req.files) {
            // Each part is stored under its own file name; a write failure stops the rest but
            // keeps the parts already stored.
            if (!write_file(sim.options_.root / part.filename, part.content)) {
                refuse(res, 500, "cannot store " + part.filename);
                return;
            }
        }
        res.set_content("Status 200 OK", "text/plain");
    }

    // The screenshot folder of `kind`, or a refusal when the device offers the other.
    void shot_listing(int kind, httplib::Response& res) const {
        // Kind 0 matches neither 1 nor 2, so both screenshot listings refuse it.
        if (sim.screenshot_kind() != kind) {
            refuse(res, 404, "no such folder");
            return;
        }
        std::vector<Row> rows;
        std::vector<std::string> names = sim.screenshots();
        // latest is added only to the kind 1 page and is not held in shots_, so delete_all cannot
        // remove it.
        if (kind == 1) names.push_back("latest");
        std::time_t t = 1267798920;  // 05/03/2010 14:22
        for (const std::string& n : names) {
            // The seed-0 picture gives the size for every row: neither the BMP size nor the
            // stored-block PNG size depends on the seed.
            const std::string bytes = kind == 1 ? screenshot_bmp(0) : screenshot_png(0);
            rows.push_back({n + (kind == 1 ? ".bmp" : ".png"), date_text(t), size_text(bytes.size())});
            // Rows are a minute apart, the first at the time set above.
            t += 60;
        }
        reply(Op::Screenshots, res,
              listing_page(kind == 1 ? "/dumps" : "/personal/screendump", rows, kind == 1),
              "text/html; charset=utf-8");
    }

    void shot_file(int kind, const httplib::Request& req, httplib::Response& res) const {
        const std::string name = req.matches[1];
        const std::vector<std::string> names = sim.screenshots();
        const auto at = std::find(names.begin(), names.end(), name);
        const bool known = at != names.end() || (kind == 1 && name == "latest");
        if (sim.screenshot_kind() != kind || !known) {
            refuse(res, 404, "no such screenshot");
            return;
        }
        // The seed is the name's place in the list, so with the initial names screen0001 draws
        // with 0 and screen0002 with 1; latest always uses 99.
        const int seed = at == names.end() ? 99 : static_cast<int>(at - names.begin());
        reply(Op::Screenshots, res, kind == 1 ? screenshot_bmp(seed) : screenshot_png(seed),
              kind == 1 ? "image/bmp" : "image/png");
    }

    void delete_all(httplib::Response& res) const {
        if (sim.screenshot_kind() != 1) {
            refuse(res, 404, "no such folder");
            return;
        }
        if (failed(Op::Screenshots, res, "OK", "text/plain")) return;
        {
            std::lock_guard lock(sim.mutex_);
            // Only the names are cleared; latest stays listed and served on kind 1.
            sim.shots_.clear();
        }
        res.set_content("OK", "text/plain");
    }

    void control(const httplib::Request& req, httplib::Response& res) const;
    void install(httplib::Server& s);
};

void Simulator::Handlers::control(const httplib::Request& req, httplib::Response& res) const {
    // matches[1] is one of the three words the route allows.
    const std::string what = req.matches[1];
    if (what == "reset") {
        sim.reset();
    } else if (what == "kind") {
        const std::string v = req.get_param_value("value");
        // Exactly one digit is accepted, so v[0] - '0' gives 0, 1 or 2.
        if (v != "0" && v != "1" && v != "2") return refuse(res, 400, "value takes 0, 1 or 2");
        sim.set_screenshot_kind(v[0] - '0');
    } else if (what == "fail") {
        const std::string op = req.get_param_value("op");
        const std::optional<Failure> f = failure_named(req.get_param_value("kind"));
        const std::optional<Op> o = op_named(op);
        // When o is empty, op can only be "all" here, and the loop below sets every operation.
        if (!f || (!o && op != "all")) return refuse(res, 400, "unknown op or kind");
        for (int i = 0; i < kOpCount; ++i) {
            if (!o || *o == static_cast<Op>(i)) sim.set_failure(static_cast<Op>(i), *f);
        }
    } else {
        return refuse(res, 404, "unknown control request");
    }
    res.set_content("OK", "text/plain");
}

void Simulator::Handlers::install(httplib::Server& s) {
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    // httplib matches the whole path, so /personal/pois and /personal/pois/ reach different Op
    // values.
    s.Get("/personal/pois", [this](Req, Res res) { poi_listing(Op::Probe, res); });
    s.Get("/personal/pois/", [this](Req, Res res) { poi_listing(Op::List, res); });
    s.Get("/personal/pois/(.+)", [this](Req req, Res res) { poi_file(req, res); });
    s.Delete("/personal/pois/(.+)", [this](Req req, Res res) { delete_file(req, res); });
    // The trailing /? accepts uploads posted to either /personal/pois or /personal/pois/.
    s.Post("/personal/pois/?", [this](Req req, Res res) { upload(req, res); });
    s.Get("/dumps", [this](Req, Res res) { shot_listing(1, res); });
    s.Get("/dumps/delete", [this](Req, Res res) { delete_all(res); });
    s.Get("/dumps/(.+)\\.bmp", [this](Req req, Res res) { shot_file(1, req, res); });
    s.Get("/personal/screendump", [this](Req, Res res) { shot_listing(2, res); });
    s.Get("/personal/screendump/(.+)\\.png", [this](Req req, Res res) { shot_file(2, req, res); });
    s.Post("/_sim/(fail|kind|reset)", [this](Req req, Res res) { control(req, res); });
    // Error answers made by httplib itself, such as 404 for an unknown path, get an "Error" body
    // too; refusals that already set a body keep it.
    s.set_error_handler([](Req, Res res) {
        if (res.body.empty()) res.set_content("Error: " + std::to_string(res.status), "text/plain");
    });
    if (sim.options_.log) {
        // Logs each request's method, path, status and body size on stderr.
        s.set_logger([](Req req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s -> %d (%zu bytes)\n", req.method.c_str(), req.path.c_str(),
                         res.status, res.body.size());
        });
    }
}

Simulator::Simulator(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()),
      kind_(options_.screenshot_kind), shots_(kInitialShots) {}

Simulator::~Simulator() {
    // Stopping here joins the server thread before the members it uses are destroyed.
    stop();
}

bool Simulator::bind() {
    // install's lambdas capture the Handlers pointer, so the object is kept in handlers_ as long
    // as the Simulator.
    auto handlers = std::make_shared<Handlers>(Handlers{*this});
    handlers->install(*server_);
    handlers_ = handlers;
    // Port 0 lets the system choose and bind_to_any_port returns the chosen port; port_ > 0 is the
    // success test for both branches.
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.bind);
    } else if (server_->bind_to_port(options_.bind, options_.port)) {
        port_ = options_.port;
    }
    return port_ > 0;
}

std::string Simulator::address() const {
    return options_.bind + ":" + std::to_string(port_);
}

// Blocking form of start: serves on the calling thread until stop is called from another.
void Simulator::run() {
    server_->listen_after_bind();
}

void Simulator::start() {
    // Spins until the loop reports running, so a stop right after start finds the server already
    // listening.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

void Simulator::stop() {
    // After the join thread_ is no longer joinable, so the destructor's second call only stops the
    // server again.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void Simulator::set_failure(Op op, Failure f) {
    std::lock_guard lock(mutex_);
    failures_[static_cast<int>(op)] = f;
}

void Simulator::set_screenshot_kind(int kind) {
    std::lock_guard lock(mutex_);
    kind_ = kind;
}

void Simulator::reset() {
    std::lock_guard lock(mutex_);
    for (Failure& f : failures_) f = Failure::None;
    // Restores the two initial screenshots but leaves the screenshot kind as it is.
    shots_ = kInitialShots;
}

std::vector<std::string> Simulator::screenshots() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can search it without holding the lock.
    return shots_;
}

Failure Simulator::failure(Op op) const {
    std::lock_guard lock(mutex_);
    return failures_[static_cast<int>(op)];
}

int Simulator::screenshot_kind() const {
    std::lock_guard lock(mutex_);
    return kind_;
}

}  // namespace orv::devsim

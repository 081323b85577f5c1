// The ephemeris update against a fake download service on loopback: the
// cabinets are made in the test with gcab, and a temporary folder plays the
// device's volume.
#include "device/ephemeris.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <mutex>

#include "base/string_ids.h"
#include "base/strings.h"
#include "cabinet.h"
#include "loopback_server.h"
#include "temp_dir.h"


namespace orv::device {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates the parent folders first, so a test can put a file deep inside a device tree that does
// not exist yet. The temporary stream is flushed and closed at the end of the statement, so the
// file is complete on return.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the result is an empty string.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets both times of a file to 2001-02-03.
void make_old(const fs::path& file) {
    // utimensat takes the access time first and the modification time second. Both get the same
    // value here, so neither time reads as recent.
    const timespec t[2] = {{981173106, 0}, {981173106, 0}};
    // A failed ASSERT in a void helper returns only from this helper; the calling test goes on and
    // its own checks record the damage.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
}

// The stat failure is recorded with EXPECT. The zero-filled struct then gives 0, which is below
// every "recent" bound, so the caller's comparison fails too.
std::time_t modified(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtime;
}
std::time_t accessed(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_atime;
}

// A compressed cabinet of the given files (name, contents), from files dated 2001.
std::string make_cabinet(const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder holds the source files only for this call. make_old is handed in as the callback
    // that dates each file before it is packed.
    test::TempDir dir("orv_cab");
    const std::optional<std::string> cab = test::make_cabinet(dir.path(), files, make_old);
    EXPECT_TRUE(cab.has_value()) << "gcab made no cabinet";
    // With no cabinet, the failure is already recorded and an empty body is served, which the
    // update reports as a failed download.
    return cab.value_or(std::string());
}

// Fixture with a loopback server for the one download path. Every handler variable is guarded by
// mutex_, because the handler runs on the server thread while the test thread calls serve().
class Ephemeris : public ::testing::Test {
  protected:
    void SetUp() override {
        strings::set_language(strings::Language::En);
        // Each request appends its eeProvider parameter and keeps its User-Agent. Tests count
        // requests through providers_ and check from it which chip was asked for.
        server_.http().Get("/download/Ephemeris.cab", [this](const httplib::Request& req,
                                                               httplib::Response& res) {
            std::lock_guard lock(mutex_);
            providers_.push_back(req.get_param_value("eeProvider"));
            agent_ = req.get_header_value("User-Agent");
            res.status = status_;
            // chunks_ 0 sends the whole body at once. Any other value streams it through the
            // provider below.
            if (chunks_ == 0) {
                res.set_content(body_, "application/vnd.ms-cab-compressed");
                return;
            }
            // The body in pieces, so that the client sees several of them.
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t sent, httplib::DataSink& sink) {
                    if (sent >= body_.size()) {
                        sink.done();
                        return true;
                    }
                    // Each call sends at most chunks_ bytes from offset `sent`. For example, a
                    // 400000-byte body with chunks_ 4096 takes 97 full pieces and one of 2688
                    // bytes, then done().
                    const std::size_t n = std::min(body_.size() - sent, chunks_);
                    sink.write(body_.data() + sent, n);
                    return true;
                });
        });
        server_.start();
        // Blanks and shell characters in both paths: nothing runs them
        // through a shell.
        device_ = dir_ / "NAV DEVICE;$(touch x) 'a'";
        fs::create_directories(device_);
        fs::create_directories(dir_ / "other");
        fs::create_directories(dir_ / "temp dir&");
        // The root is marked false, as the `fixed` volume is in EphemerisDetect, and "other" has
        // no ephem folder. That leaves device_ at index 2, the index
        // DetectsDownloadsUnpacksAndStampsTheFiles checks.
        volumes_ = {{"/", false}, {dir_ / "other", true}, {device_, true}};
    }

    // Takes effect from the next request. Tests call it between retries to change what the
    // following download gets.
    void serve(std::string body, int status = 200, std::size_t chunks = 0) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
        chunks_ = chunks;
    }

    EphemerisEnv env() {
        EphemerisEnv e;
        // The trailing slash is not doubled in the URL; UrlsOfTheTwoChips shows hosts with and
        // without it.
        e.host = "http://" + server_.host() + "/";
        e.user_agent = "Orvane test";
        e.archive = dir_ / "temp dir&" / "Ephemeris.cab";
        // A callback rather than a copy, so the volumes are read at detection time. A data file
        // written before retry() is therefore seen.
        e.volumes = [this] { return volumes_; };
        // Records every progress count. Returning false asks the download to stop once `received`
        // reaches stop_after_; the default 0 never stops it. With stop_after_ 1 the first piece
        // already stops it.
        e.downloading = [this](std::uint64_t received) {
            pieces_.push_back(received);
            return !(stop_after_ > 0 && received >= stop_after_);
        };
        // Every look at the clock is a second later.
        e.clock = [this] { return std::chrono::steady_clock::time_point{} + (now_ += 1s); };
        return e;
    }

    // Ticks until the update is idle (at most `limit` ticks).
    static void run(EphemerisUpdate& u, int limit = 40) {
        // Stops after `limit` ticks even if the update is still busy, so a hang fails the check
        // below instead of looping forever.
        for (int i = 0; i < limit && u.busy(); ++i) u.tick();
        EXPECT_FALSE(u.busy());
    }

    // Holds the SirfStar data file name that detection looks for, plus the meta file that the
    // finish step also expects.
    std::string sirf_cabinet() {
        return make_cabinet({{"packedephemeris.ee", "new SiRF data"}, {"ee_meta.txt", "meta"}});
    }

    // The first member and so the last destroyed: the folder and everything in it outlive the
    // server and all handler state.
    test::TempDir dir_{"orv_ephem"};
    fs::path device_;
    std::vector<Volume> volumes_;
    std::mutex mutex_;
    std::string body_;
    int status_ = 200;
    std::size_t chunks_ = 0;
    std::vector<std::string> providers_;
    std::string agent_;
    std::vector<std::uint64_t> pieces_;
    std::uint64_t stop_after_ = 0;
    // Grows by one second on each clock call, so the first call sees the zero time point plus 1s.
    std::chrono::steady_clock::duration now_{};
    // Last, so destroyed first: the server thread stops before the state its
    // handlers use goes.
    test::LoopbackServer server_;
};

// "b" holds both data files, "c" has lto.dat only as a folder, and "fixed" lies on a volume marked
// false. Each case gives the volumes in order with the expected index and chip.
TEST(EphemerisDetect, TheLastRemovableVolumeWithADataFileWins) {
    test::TempDir dir("orv_detect");
    const fs::path a = dir / "a", b = dir / "b", c = dir / "c", fixed = dir / "fixed";
    write(a / "ephem" / "packedephemeris.ee", "x");
    write(b / "ephem" / "lto.dat", "x");
    write(b / "ephem" / "packedephemeris.ee", "x");
    fs::create_directories(c / "ephem" / "lto.dat");  // a folder, not a file
    write(fixed / "ephem" / "lto.dat", "x");
    struct Case {
        std::vector<Volume> volumes;
        std::optional<std::size_t> volume;
        EphemerisChip chip;
    };
    const Case cases[] = {
        {{{a, true}}, 0, EphemerisChip::SirfStar},
        {{{a, true}, {b, true}}, 1, EphemerisChip::GlobalLocate},  // both files: Global Locate
        {{{b, true}, {a, true}}, 1, EphemerisChip::SirfStar},      // the later volume
        {{{a, true}, {c, true}}, 0, EphemerisChip::SirfStar},
        {{{fixed, false}}, std::nullopt, EphemerisChip::GlobalLocate},
        {{}, std::nullopt, EphemerisChip::GlobalLocate},
    };
    for (const Case& k : cases) {
        const auto found = detect_ephemeris(k.volumes);
        // Presence must match before the optional is dereferenced; for the nullopt cases nothing
        // more is checked.
        ASSERT_EQ(found.has_value(), k.volume.has_value());
        if (!found) continue;
        EXPECT_EQ(found->volume, *k.volume);
        EXPECT_EQ(found->chip, k.chip);
        const fs::path root = k.volumes[*k.volume].root;
        EXPECT_EQ(found->folder, root / "ephem");
        EXPECT_EQ(found->file, root / "ephem" / ephemeris_data_file(k.chip));
    }
}

// A host without a trailing slash gets one added, and one with it is not doubled. Each chip
// carries its own provider and device code.
TEST(EphemerisDetect, UrlsOfTheTwoChips) {
    EXPECT_EQ(ephemeris_url("http://h:8/", EphemerisChip::GlobalLocate),
              "http://h:8/download/Ephemeris.cab?type=ephemeris&eeProvider=globalLocate&devicecode=1");
    EXPECT_EQ(ephemeris_url("http://h", EphemerisChip::SirfStar),
              "http://h/download/Ephemeris.cab?type=ephemeris&eeProvider=SiRFStarIII&devicecode=2");
}

TEST_F(Ephemeris, DetectsDownloadsUnpacksAndStampsTheFiles) {
    write(device_ / "ephem" / "packedephemeris.ee", "old");
    // The 7-byte pieces make the client report progress several times, which pieces_ checks below.
    serve(sirf_cabinet(), 200, 7);
    EphemerisUpdate u(env());
    u.detect();
    // One tick after detect() moves the update on to Download with the volume and chip already
    // chosen.
    u.tick();
    EXPECT_EQ(u.step(), EphemerisStep::Download);
    EXPECT_EQ(u.detected_volume(), 2u);
    EXPECT_EQ(u.chip(), EphemerisChip::SirfStar);
    run(u);
    ASSERT_TRUE(u.finished()) << u.status_id();
    EXPECT_FALSE(u.failed());
    EXPECT_EQ(u.status_id(), str::kEphemDone);
    EXPECT_EQ(providers_, std::vector<std::string>{"SiRFStarIII"});
    EXPECT_EQ(agent_, "Orvane test");
    EXPECT_GT(pieces_.size(), 2u);  // progress while the pieces came
    EXPECT_EQ(read(device_ / "ephem" / "packedephemeris.ee"), "new SiRF data");
    EXPECT_EQ(read(device_ / "ephem" / "ee_meta.txt"), "meta");
    // The archive dates its files 2001; both are stamped with the time of the update.
    const std::time_t recent = std::time(nullptr) - 3600;
    for (const char* name : {"packedephemeris.ee", "ee_meta.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(modified(device_ / "ephem" / name), recent);
        EXPECT_GT(accessed(device_ / "ephem" / name), recent);
    }
    // No file of the unpacking is left behind; the archive goes on close.
    EXPECT_EQ(std::distance(fs::directory_iterator(device_ / "ephem"), {}), 2);
    EXPECT_TRUE(fs::exists(dir_ / "temp dir&" / "Ephemeris.cab"));
    // The archive outlives a finished update and is deleted only by close().
    u.close();
    EXPECT_FALSE(fs::exists(dir_ / "temp dir&" / "Ephemeris.cab"));
}

TEST_F(Ephemeris, UnpackingKeepsTheArchivesDatesUntilTheStamp) {
    const fs::path cab = dir_ / "temp dir&" / "a.cab";
    write(cab, make_cabinet({{"lto.dat", "GL"}}));
    std::vector<std::string> written;
    // A result of 0 means success. `written` lists the names that were unpacked, in archive order.
    ASSERT_EQ(unpack_cabinet(cab, device_, &written), 0);
    EXPECT_EQ(written, std::vector<std::string>{"lto.dat"});
    EXPECT_EQ(read(device_ / "lto.dat"), "GL");
    // The bound lies far below the current time, so the unpacked file still carries the archive's
    // old date until it is stamped.
    EXPECT_LT(modified(device_ / "lto.dat"), std::time_t{1000000000} + 86400 * 365 * 2);
    ASSERT_TRUE(stamp_file_times(device_ / "lto.dat"));
    EXPECT_GT(modified(device_ / "lto.dat"), std::time(nullptr) - 3600);
    // Stamping a file that does not exist reports false instead of creating it.
    EXPECT_FALSE(stamp_file_times(device_ / "missing"));
}

TEST_F(Ephemeris, WithoutADeviceDetectionFailsAndARetryFindsItLater) {
    serve(make_cabinet({{"lto.dat", "GL"}, {"ee_meta.txt", "m"}}));
    EphemerisUpdate u(env());
    u.detect();
    run(u);
    EXPECT_TRUE(u.failed());
    EXPECT_EQ(u.step(), EphemerisStep::Detect);
    EXPECT_EQ(u.status_id(), str::kEphemCannotDetect);
    // Detection failed before any request, so the server saw none.
    EXPECT_TRUE(providers_.empty());
    // The device is plugged in: the retry detects it.
    write(device_ / "ephem" / "lto.dat", "old");
    // retry() from the Detect step runs detection again, and the volumes callback now finds the
    // newly written data file.
    u.retry();
    run(u);
    EXPECT_TRUE(u.finished());
    EXPECT_EQ(providers_, std::vector<std::string>{"globalLocate"});
    EXPECT_EQ(read(device_ / "ephem" / "lto.dat"), "GL");
}

TEST_F(Ephemeris, HttpErrorsAndEmptyAnswersAreFailedDownloadsThatRetryRepeats) {
    write(device_ / "ephem" / "lto.dat", "old");
    // A 404 body fails at Download and the device file is left untouched. An empty 200 answer
    // fails the same way.
    serve("<html>not found</html>", 404);
    EphemerisUpdate u(env());
    u.detect();
    run(u);
    EXPECT_TRUE(u.failed());
    EXPECT_EQ(u.step(), EphemerisStep::Download);
    EXPECT_EQ(u.status_id(), str::kEphemCannotDownload);
    EXPECT_EQ(read(device_ / "ephem" / "lto.dat"), "old");

    serve("", 200);
    u.retry();
    run(u);
    EXPECT_EQ(u.status_id(), str::kEphemCannotDownload);

    serve(make_cabinet({{"lto.dat", "GL"}, {"ee_meta.txt", "m"}}));
    u.retry();
    run(u);
    EXPECT_TRUE(u.finished());
    // Three requests in all: each retry downloads again rather than reusing the earlier body.
    EXPECT_EQ(providers_.size(), 3u);
}

TEST_F(Ephemeris, NoServiceIsAFailedConnection) {
    write(device_ / "ephem" / "lto.dat", "old");
    EphemerisEnv e = env();
    // Stopped after env() has read the host, so the URL is valid but nothing listens on it.
    server_.stop();
    EphemerisUpdate u(std::move(e));
    u.detect();
    run(u);
    EXPECT_TRUE(u.failed());
    EXPECT_EQ(u.status_id(), str::kEphemCannotConnect);
}

TEST_F(Ephemeris, ABrokenArchiveLeavesTheDeviceAsItWas) {
    write(device_ / "ephem" / "lto.dat", "old");
    const std::string good = make_cabinet({{"lto.dat", "GL"}, {"ee_meta.txt", "m"}});
    // The second body is a valid cabinet with its last 8 bytes cut off.
    for (const std::string& broken : {std::string("this is no cabinet at all"),
                                      good.substr(0, good.size() - 8)}) {
        serve(broken);
        EphemerisUpdate u(env());
        u.detect();
        run(u);
        EXPECT_TRUE(u.failed());
        EXPECT_EQ(u.step(), EphemerisStep::Unpack);
        EXPECT_EQ(u.status_id(), str::kEphemCannotUpdate);
        EXPECT_EQ(read(device_ / "ephem" / "lto.dat"), "old");
        // One entry left: the unpack failure removed anything partly written, and the old file is
        // unchanged.
        EXPECT_EQ(std::distance(fs::directory_iterator(device_ / "ephem"), {}), 1);
    }
}

TEST_F(Ephemeris, AnArchiveWithoutTheDataOrTheMetaFileFailsAfterTheWait) {
    write(device_ / "ephem" / "lto.dat", "old");
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        int finish_ticks;  // ticks spent waiting in the last step
    };
    // The first archive holds the other chip's data file, and the update waits 7 ticks in Finish
    // for lto.dat. The second holds lto.dat but no meta file and fails on the first tick.
    const Case cases[] = {
        {{{"packedephemeris.ee", "wrong chip"}, {"ee_meta.txt", "m"}}, 7},
        {{{"lto.dat", "GL"}}, 1},  // the data file came: no wait, but no meta file
    };
    for (const Case& k : cases) {
        serve(make_cabinet(k.files));
        EphemerisUpdate u(env());
        u.detect();
        while (u.busy() && u.step() != EphemerisStep::Finish) u.tick();
        ASSERT_EQ(u.step(), EphemerisStep::Finish);
        int ticks = 0;
        // The 20-tick cap keeps a wait that never ends from hanging the test.
        while (u.busy() && ticks < 20) {
            u.tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, k.finish_ticks);
        EXPECT_TRUE(u.failed());
        EXPECT_EQ(u.status_id(), str::kEphemCannotUpdate);
        // A failed last step unpacks again.
        u.retry();
        EXPECT_EQ(u.step(), EphemerisStep::Unpack);
    }
}

TEST_F(Ephemeris, EscDuringTheDownloadStopsQuietlyAndCloseRemovesThePart) {
    write(device_ / "ephem" / "lto.dat", "old");
    // 4096-byte pieces of a 400000-byte body; stop_after_ 1 makes the first progress call stop the
    // download.
    serve(std::string(400000, 'x'), 200, 4096);
    stop_after_ = 1;
    EphemerisUpdate u(env());
    u.detect();
    run(u);
    // A stop asked for by the progress callback counts as cancelled, not failed, and the device
    // file stays "old".
    EXPECT_TRUE(u.cancelled());
    EXPECT_FALSE(u.failed());
    EXPECT_LT(u.received(), 400000u);
    EXPECT_EQ(read(device_ / "ephem" / "lto.dat"), "old");
    // close() also removes a partly downloaded archive.
    u.close();
    EXPECT_FALSE(fs::exists(dir_ / "temp dir&" / "Ephemeris.cab"));
}

TEST_F(Ephemeris, SaveUsesTheChosenChipAndFolder) {
    serve(make_cabinet({{"lto.dat", "GL"}, {"ee_meta.txt", "m"}}));
    const fs::path folder = dir_ / "chosen" / "ephem";  // made by the update
    EphemerisUpdate u(env());
    // save() skips detection. The chip given picks the provider, and the folder is created by the
    // update.
    u.save(EphemerisChip::GlobalLocate, folder);
    run(u);
    EXPECT_TRUE(u.finished());
    EXPECT_EQ(providers_, std::vector<std::string>{"globalLocate"});
    EXPECT_EQ(read(folder / "lto.dat"), "GL");

    // A folder that cannot be made is reported.
    write(dir_ / "blocked", "a file");
    EphemerisUpdate v(env());
    v.save(EphemerisChip::GlobalLocate, dir_ / "blocked" / "ephem");
    run(v);
    EXPECT_EQ(v.status_id(), str::kEphemCannotStore);
    EXPECT_EQ(v.step(), EphemerisStep::Unpack);
}

TEST_F(Ephemeris, AnArchiveThatCannotBeCreatedIsReported) {
    write(device_ / "ephem" / "lto.dat", "old");
    EphemerisEnv e = env();
    // The archive cannot be created in a missing folder. That is a store failure, reported at the
    // Download step.
    e.archive = dir_ / "no-such-folder" / "Ephemeris.cab";
    EphemerisUpdate u(std::move(e));
    u.detect();
    run(u);
    EXPECT_EQ(u.status_id(), str::kEphemCannotStore);
    EXPECT_EQ(u.step(), EphemerisStep::Download);
}

}  // namespace
}  // namespace orv::device

// The built programs end to end: `orvane-cli device ...` against the device
// simulator (in-process, on loopback), and `orvane-devsim` itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/string_ids.h"
#include "base/strings.h"
#include "device/nav3_client.h"
#include "devsim/simulator.h"
#include "temp_dir.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// code stays -1 when the program did not exit normally.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// Single quotes keep paths with spaces or '&' as one shell word.
std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs orvane-cli with the settings folder `config` (XDG_CONFIG_HOME).
CliRun cli(const std::string& args, const fs::path& config) {
    test::TempDir tmp("orv_cli_device");
    // The locale is forced to C and LANGUAGE removed so the program prints the English texts that
    // en() returns; stdin comes from /dev/null so nothing waits for input.
    const std::string cmd = "env -u LANGUAGE LANG=C LC_ALL=C XDG_CONFIG_HOME=" + q(config) + " " + ORVANE_CLI +
                            " " + args + " >" + q(tmp / "out") + " 2>" + q(tmp / "err") + " </dev/null";
    const int status = std::system(cmd.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::read_file(tmp / "out");
    r.err = test::read_file(tmp / "err");
    return r;
}

// Line breaks in the message become spaces so that a search in the captured stderr can find it.
std::string en(int id) {
    std::string text = strings::text(strings::Language::En, id);
    for (char& c : text) c = c == '\n' ? ' ' : c;
    return text;
}

// Each test starts a fresh simulator serving its own temporary root folder, with separate local
// and settings folders.
class CliDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        devsim::Options o;
        o.root = root.path();
        sim = std::make_unique<devsim::Simulator>(o);
        // The simulator must be bound before start() and before address() is read; a failed bind
        // stops the test here.
        ASSERT_TRUE(sim->bind());
        sim->start();
        // Appended to every device() command, so these runs do not take the address from the
        // settings file.
        address = " --address " + sim->address();
    }
    CliRun device(const std::string& args) { return cli("device " + args + address, config.path()); }

    test::TempDir root{"orv_cli_root"};
    test::TempDir local{"orv_cli_local"};
    test::TempDir config{"orv_cli_config"};
    std::unique_ptr<devsim::Simulator> sim;
    std::string address;
};

}  // namespace

TEST_F(CliDevice, ListGetPutRemove) {
    test::write_file(root / "Favorites.ov2", "favourites");
    // A name already in device form, which list shows decoded as 中文.
    test::write_file(root / "}J+O}O9W.ov2", std::string(1500, 'x'));
    test::write_file(root / "}J+O}O9W.bmp", "BM icon");
    CliRun r = device("list");
    ASSERT_EQ(r.code, 0) << r.err;
    // Names decoded, extensions, then the date and size of the ov2 file.
    const std::string date = r.out.substr(r.out.find("ov2\t") + 4, 16);
    // Each set lists its extensions, then the date and size of its ov2 file: 10 bytes as "10",
    // 1500 bytes as "2k".
    EXPECT_EQ(r.out, "Favorites\tov2\t" + date + "\t10\n中文\tov2,bmp\t" + date + "\t2k\n");

    // get by the decoded name: the icon comes beside OUT.
    r = device("get 中文 " + q(local / "out.ov2"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::read_file(local / "out.ov2"), std::string(1500, 'x'));
    EXPECT_EQ(test::read_file(local / "out.bmp"), "BM icon");
    r = device("get Favorites " + q(local / "fav.ov2"));
    ASSERT_EQ(r.code, 0) << r.err;
    // Favorites has no bmp on the device, so none is written locally.
    EXPECT_FALSE(fs::exists(local / "fav.bmp"));

    // put: the set's name is the file's; related files beside it go too.
    test::write_file(local / "A&B #1.ov2", "ov2 data");
    test::write_file(local / "A&B #1.bmp", "BM");
    // A .txt file beside it is not part of the set and must not be uploaded.
    test::write_file(local / "A&B #1.txt", "not related");
    r = device("put " + q(local / "A&B #1.ov2"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "A&B #1: ov2 bmp\n");
    EXPECT_EQ(test::read_file(root / "A&B #1.ov2"), "ov2 data");
    EXPECT_EQ(test::read_file(root / "A&B #1.bmp"), "BM");
    EXPECT_FALSE(fs::exists(root / "A&B #1.txt"));

    // The lower-case name still finds the set "A&B #1" and removes both of its files.
    r = device("rm 'a&b #1'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(root / "A&B #1.ov2"));
    EXPECT_FALSE(fs::exists(root / "A&B #1.bmp"));
    // Removing Favorites is refused with exit code 1 and the file stays.
    r = device("rm Favorites");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(fs::exists(root / "Favorites.ov2"));
    r = device("rm Nothing");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no POI set 'Nothing'"), std::string::npos) << r.err;
}

TEST_F(CliDevice, ScreenshotsAsTheDeviceSendsThem) {
    CliRun r = device("screenshot " + q(local / "shot.png"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::read_file(local / "shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Kind 1 makes the simulator send BMP images; the CLI then writes shot.bmp in place of the PNG
    // name, prints that path and notes it on stderr.
    sim->set_screenshot_kind(1);
    r = device("screenshot " + q(local / "shot.png"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (local / "shot.bmp").string() + "\n");
    EXPECT_NE(r.err.find("bmp images"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(local / "shot.bmp").substr(0, 2), "BM");
    // An extra name argument fetches that screenshot into the given file.
    r = device("screenshot " + q(local / "named.bmp") + " screen0002");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(local / "named.bmp"));
    // Kind 0 offers no screenshots, so the command fails with exit code 1.
    sim->set_screenshot_kind(0);
    r = device("screenshot " + q(local / "none.png"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("offers no screenshots"), std::string::npos) << r.err;
}

// Errors print the message's text and exit with 1; the address comes from
// the settings file unless --address is given.
TEST_F(CliDevice, ErrorsAndTheAddressSetting) {
    test::write_file(local / "Up.ov2", "ov2");
    // An upload answered with status 507 must be reported as the device being out of space.
    sim->set_failure(devsim::Op::Upload, devsim::Failure::Status507);
    CliRun r = device("put " + q(local / "Up.ov2"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(en(str::kMsgDeviceOutOfSpace)), std::string::npos) << r.err;
    sim->set_failure(devsim::Op::List, devsim::Failure::ErrorBody);
    r = device("list");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(en(str::kMsgDeviceCannotList)), std::string::npos) << r.err;
    // Clears the failures set above so later requests succeed again.
    sim->reset();
    r = device("put " + q(local / "Missing.ov2"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(en(str::kMsgFileSystemError)), std::string::npos) << r.err;
    // Usage errors exit with 2: get without a name, and put of a file that is not ov2.
    EXPECT_EQ(device("get").code, 2);
    EXPECT_EQ(device("put " + q(local / "Up.csv")).code, 2);

    // [Device] Address in the settings file.
    fs::create_directories(config / "orvane");
    test::write_file(config / "orvane" / "orvane.ini", "[Device]\nAddress=" + sim->address() + "\n");
    test::write_file(root / "Set.ov2", "ov2");
    // Without --address the address comes from [Device] Address in orvane.ini under
    // XDG_CONFIG_HOME.
    r = cli("device list", config.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 4), "Set\t");
    // Nothing at the address.
    const std::string at = sim->address();
    // After stop() nothing answers at the saved address, so connecting fails with exit code 1.
    sim->stop();
    r = cli("device list --address " + at, config.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(en(str::kMsgDeviceCannotConnect)), std::string::npos) << r.err;
    // An address that cannot be parsed is a usage error, code 2.
    EXPECT_EQ(cli("device list --address 'no address'", config.path()).code, 2);
}

// The simulator program: its help names every failure and control request,
// and it serves the folder at the port it prints.
TEST(DevsimProgram, HelpAndServing) {
    test::TempDir tmp("orv_devsim_prog");
    const std::string help = tmp.path() / "help";
    ASSERT_EQ(std::system((std::string(ORVANE_DEVSIM) + " --help >" + q(help)).c_str()), 0);
    const std::string text = test::read_file(help);
    for (const char* word : {"--root", "--port", "--bind", "--screenshot-kind", "--fail", "--slow-ms", "error",
                             "short", "207", "507", "slow", "drop", "/_sim/fail", "/_sim/kind", "/_sim/reset",
                             "[Device] Address"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    // Port 1 is expected to fail at startup, giving a non-zero exit status.
    EXPECT_NE(std::system((std::string(ORVANE_DEVSIM) + " --port 1 2>/dev/null").c_str()), 0);

    test::write_file(tmp / "Trip.ov2", "trip");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The child sends its stdout into the pipe and runs the simulator on port 0, with screenshot
    // kind 1 and every get failing; _exit(127) is reached only if execl fails.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(ORVANE_DEVSIM, "orvane-devsim", "--root", tmp.path().c_str(), "--port", "0", "--quiet",
                "--screenshot-kind", "1", "--fail", "get=error", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::FILE* from = ::fdopen(out[0], "r");
    char line[512] = {};
    // The first line printed gives the address the simulator is serving on.
    ASSERT_NE(std::fgets(line, sizeof line, from), nullptr);
    const std::string first = line;  // "... at http://127.0.0.1:PORT (screenshot kind 1)"
    const std::size_t at = first.find("http://");
    ASSERT_NE(at, std::string::npos) << first;
    device::Nav3Connection c;
    c.address = first.substr(at + 7, first.find(' ', at) - at - 7);
    device::PoiListing listing;
    EXPECT_TRUE(device::fetch_poi_listing(c, listing).ok());
    ASSERT_EQ(listing.sets.size(), 1u);
    // Screenshot kind 1 from the command line is reported by the client as Dumps.
    EXPECT_EQ(device::probe_screenshot_kind(c), device::ScreenshotKind::Dumps);
    std::string bytes;
    // The --fail get=error option makes the download fail with the cannot-read message.
    EXPECT_EQ(device::download_poi_file(c, u"Trip", device::RelatedFile::Ov2, bytes).message,
              str::kMsgDeviceCannotRead);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(from);
    // After SIGTERM the simulator must exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

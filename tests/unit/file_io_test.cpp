// Whole-file reads and atomic writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/string_ids.h"
#include "formats/file_io.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST(FileIo, ReadWholeFileAndItsErrors) {
    test::TempDir dir;
    std::string image = "stale";
    EXPECT_EQ(read_whole_file(dir / "missing.ov2", image), str::kMsgCannotOpenFile);
    EXPECT_EQ(read_whole_file(dir.path(), image), str::kMsgCannotOpenFile);
    test::write_file(dir / "a.bin", std::string("x\0y", 3));
    EXPECT_EQ(read_whole_file(dir / "a.bin", image), 0);
    EXPECT_EQ(image, std::string("x\0y", 3));
}

TEST(FileIo, AtomicWriteReplacesOnlyOnSuccess) {
    test::TempDir dir;
    const fs::path target = dir / "poi.ov2";
    test::write_file(target, "old content");
    ::chmod(target.c_str(), 0640);

    // A writer that fails half way: the old file stays, no temporary is left.
    auto r = write_file_atomic(target, [](ByteSink& out) {
        out.write("partial new content");
        return str::kMsgDiskError;
    });
    EXPECT_EQ(r.message, str::kMsgDiskError);
    EXPECT_EQ(test::read_file(target), "old content");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"poi.ov2"});

    r = write_file_atomic(target, [](ByteSink& out) { return out.write(std::string(3 << 20, 'z')) ? 0 : 1; });
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(fs::file_size(target), 3u << 20);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // permissions kept
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"poi.ov2"});

    // A folder in the way cannot be replaced.
    fs::create_directory(dir / "folder.ov2");
    EXPECT_EQ(write_file_atomic(dir / "folder.ov2", [](ByteSink&) { return 0; }).message, str::kMsgCannotSaveFile);
    // A missing folder cannot take the file.
    EXPECT_EQ(write_file_atomic(dir / "no" / "x.ov2", [](ByteSink&) { return 0; }).message, str::kMsgCannotSaveFile);
}

// The disk fills up in the middle of a large save (the process may write at
// most 64 KiB): the write fails with 14221, the previous file is intact and
// no temporary file is left behind.
TEST(FileIo, DiskFullDuringSaveKeepsThePreviousFile) {
    test::TempDir dir;
    const fs::path target = dir / "big.ov2";
    test::write_file(target, "previous");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const auto r = write_file_atomic(target, [](ByteSink& out) {
            const std::string chunk(4096, 'p');
            for (int i = 0; i < 1024; ++i) {
                if (!out.write(chunk)) return str::kMsgDiskError;
            }
            return 0;
        });
        ::_exit(r.message == str::kMsgDiskError ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as 14221";
    EXPECT_EQ(test::read_file(target), "previous");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"big.ov2"});
}

TEST(FileIo, ReadOnlyTargets) {
    test::TempDir dir;
    const fs::path target = dir / "ro.ov2";
    test::write_file(target, "x");
    ::chmod(target.c_str(), 0444);
    EXPECT_TRUE(is_read_only_file(target));
    EXPECT_TRUE(clear_read_only(target));
    EXPECT_FALSE(is_read_only_file(target));
    EXPECT_FALSE(is_read_only_file(dir / "missing"));
}

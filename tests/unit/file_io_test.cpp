// Whole-file reads and atomic writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "base/string_ids.h"
#include "base/file_io.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::base;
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

    r = write_file_atomic(
        target, [](ByteSink& out) { return out.write(std::string(3 << 20, 'z')) ? 0 : 1; });
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(fs::file_size(target), 3u << 20);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // permissions kept
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"poi.ov2"});

    // A folder in the way cannot be replaced.
    fs::create_directory(dir / "folder.ov2");
    EXPECT_EQ(write_file_atomic(dir / "folder.ov2", [](ByteSink&) { return 0; }).message,
              str::kMsgCannotSaveFile);
    // A missing folder cannot take the file.
    EXPECT_EQ(write_file_atomic(dir / "no" / "x.ov2", [](ByteSink&) { return 0; }).message,
              str::kMsgCannotSaveFile);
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
        struct rlimit lim {
            65536, 65536
        };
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

// The process is killed (SIGKILL) in the middle of a large save: the child
// writes 4 MiB into the save, tells the parent through a pipe and blocks; the
// parent kills it. The previous file is intact. The killed process could not
// remove its temporary file: a later save leaves it alone while it may still
// belong to a save in progress (it was written after this process started)
// and removes it once it is older than the saving process.
TEST(FileIo, KilledDuringSaveKeepsThePreviousFile) {
    test::TempDir dir;
    const fs::path target = dir / "big.ov2";
    test::write_file(target, "previous");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        write_file_atomic(target, [&](ByteSink& out) {
            const std::string chunk(1 << 16, 'k');
            for (int i = 0; i < 64; ++i) {
                if (!out.write(chunk)) ::_exit(2);
            }
            const char c = 'w';
            if (::write(ready[1], &c, 1) != 1) ::_exit(3);
            for (;;) ::pause();
            return 0;
        });
        ::_exit(4);
    }
    ::close(ready[1]);
    char c = 0;
    const ssize_t got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    if (got != 1) ::kill(pid, SIGKILL);
    ASSERT_EQ(got, 1) << "the child did not reach the middle of its save";

    // Mid-way: the temporary beside the target holds what was written so far.
    std::vector<std::string> names = entries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string temp = names[0];  // ".big.ov2.XXXXXX" sorts before "big.ov2"
    EXPECT_EQ(temp.rfind(".big.ov2.", 0), 0u);
    EXPECT_EQ(temp.size(), std::string(".big.ov2.XXXXXX").size());
    EXPECT_GE(fs::file_size(dir / temp), 3u << 20);

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(test::read_file(target), "previous");

    // A save now: the temporary is younger than this process, so it might be
    // another program's save in progress; it stays.
    EXPECT_EQ(
        write_file_atomic(target, [](ByteSink& out) { return out.write("next") ? 0 : 1; }).message,
        0);
    EXPECT_EQ(test::read_file(target), "next");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{temp, "big.ov2"}));

    // Once it is older than the process that saves (as after a restart), the
    // next save removes it.
    const struct timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0},
                                            {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / temp).c_str(), an_hour_ago, 0), 0);
    EXPECT_EQ(
        write_file_atomic(target, [](ByteSink& out) { return out.write("last") ? 0 : 1; }).message,
        0);
    EXPECT_EQ(test::read_file(target), "last");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"big.ov2"});
}

// Only the target's own leftovers go: other names, other suffixes, folders
// and files written since this process started stay.
TEST(FileIo, StaleTemporariesAreRecognisedExactly) {
    test::TempDir dir;
    const fs::path target = dir / "poi.ov2";
    test::write_file(target, "x");
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    const std::vector<std::string> keep = {
        ".poi.ov2.bak",      ".poi.ov2.AB-DEF",  ".poi.ov2.ABCDEFG", "poi.ov2.ABCDEF",
        ".other.ov2.ABCDEF", "..poi.ov2.ABCDEF", ".poi.ov2ABCDEF"};
    for (const std::string& name : keep) {
        test::write_file(dir / name, "keep");
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
    }
    fs::create_directory(dir / ".poi.ov2.Folder");
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ".poi.ov2.Folder").c_str(), old, 0), 0);
    test::write_file(dir / ".poi.ov2.Fresh1", "a save in progress");
    test::write_file(dir / ".poi.ov2.Old123", "left over");
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ".poi.ov2.Old123").c_str(), old, 0), 0);

    EXPECT_EQ(remove_stale_temporaries(target), 1);
    EXPECT_FALSE(fs::exists(dir / ".poi.ov2.Old123"));
    for (const std::string& name : keep) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / ".poi.ov2.Folder"));
    EXPECT_TRUE(fs::exists(dir / ".poi.ov2.Fresh1"));
    EXPECT_EQ(remove_stale_temporaries(target), 0);
}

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
// remove its temporary file (named with its process id): a later save leaves
// it alone while it was written after the saving process started, and
// removes it once it is older, as its process is gone.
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
    const std::string temp = names[0];  // ".big.ov2.orvane-tmp-..." sorts before "big.ov2"
    const std::string ours = ".big.ov2.orvane-tmp-" + std::to_string(pid) + "-";
    EXPECT_EQ(temp.rfind(ours, 0), 0u) << temp;
    EXPECT_EQ(temp.size(), ours.size() + 6) << temp;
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

// Only the target's own leftovers go: temporaries named with this program's
// marker whose process is gone, that are regular files of this user last
// written before this process started. A user's own files that merely look
// like temporaries (".poi.ov2.backup", six letters after the name) stay.
TEST(FileIo, StaleTemporariesAreRecognisedExactly) {
    test::TempDir dir;
    const fs::path target = dir / "poi.ov2";
    test::write_file(target, "x");
    // A process id that is certainly gone: a child that ended and was reaped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string gone = ".poi.ov2.orvane-tmp-" + dead + "-Ab12Cd";

    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    auto make_old = [&](const std::string& name) {
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    const std::vector<std::string> keep = {
        ".poi.ov2.backup",
        ".poi.ov2.Old123",  // six letters or digits, but a user's name
        ".poi.ov2.bak",
        ".other.ov2.orvane-tmp-" + dead + "-Ab12Cd",
        "poi.ov2.orvane-tmp-" + dead + "-Ab12Cd",
        ".poi.ov2.orvane-tmp-" + std::to_string(::getpid()) + "-Ab12Cd",   // this process
        ".poi.ov2.orvane-tmp-" + std::to_string(::getppid()) + "-Ab12Cd",  // a live one
        ".poi.ov2.orvane-tmp-x" + dead + "-Ab12Cd",
        ".poi.ov2.orvane-tmp-" + dead + "-Ab12C",
        ".poi.ov2.orvane-tmp-" + dead + "-Ab1-Cd",
        ".poi.ov2.orvane-tmp--Ab12Cd",
    };
    for (const std::string& name : keep) {
        test::write_file(dir / name, "keep");
        make_old(name);
    }
    // A symbolic link and a folder of the right name are not temporaries.
    const std::string link = ".poi.ov2.orvane-tmp-" + dead + "-Link00";
    fs::create_symlink(target, dir / link);
    make_old(link);
    const std::string folder = ".poi.ov2.orvane-tmp-" + dead + "-Fold00";
    fs::create_directory(dir / folder);
    make_old(folder);
    // Written since this process started: it may be a save in progress.
    const std::string fresh = ".poi.ov2.orvane-tmp-" + dead + "-Fresh1";
    test::write_file(dir / fresh, "a save in progress");
    test::write_file(dir / gone, "left over");
    make_old(gone);

    EXPECT_EQ(remove_stale_temporaries(target), 1);
    EXPECT_FALSE(fs::exists(dir / gone));
    for (const std::string& name : keep) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_TRUE(fs::is_directory(dir / folder));
    EXPECT_TRUE(fs::exists(dir / fresh));
    EXPECT_EQ(test::read_file(target), "x");
    EXPECT_EQ(remove_stale_temporaries(target), 0);

    // Another user's file stays (only root can make one here).
    if (::geteuid() == 0) {
        test::write_file(dir / gone, "someone else's");
        ASSERT_EQ(::chown((dir / gone).c_str(), 65534, 65534), 0);
        make_old(gone);
        EXPECT_EQ(remove_stale_temporaries(target), 0);
        EXPECT_TRUE(fs::exists(dir / gone));
    }
}

// Saving the user's file never removes the user's other files beside it.
TEST(FileIo, SavingKeepsTheUsersFilesThatLookLikeTemporaries) {
    test::TempDir dir;
    const fs::path target = dir / "t.ov2";
    test::write_file(target, "old");
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const char* name : {".t.ov2.backup", ".t.ov2.Copy01"}) {
        test::write_file(dir / name, "mine");
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
    }
    ASSERT_EQ(
        write_file_atomic(target, [](ByteSink& out) { return out.write("new") ? 0 : 1; }).message,
        0);
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{".t.ov2.Copy01", ".t.ov2.backup", "t.ov2"}));
}

// A file without write permission is not replaced: the save fails with 14220
// and says why, until the caller gives the permission back. The owner's write
// bit decides, whoever runs the program; a user who may not write the file
// for other reasons is refused too.
TEST(FileIo, ReadOnlyTargetIsNotReplaced) {
    test::TempDir dir;
    const fs::path target = dir / "ro.ov2";
    test::write_file(target, "kept");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    auto write_new = [&] {
        return write_file_atomic(target, [](ByteSink& out) { return out.write("new") ? 0 : 1; });
    };
    AtomicWriteResult r = write_new();
    EXPECT_EQ(r.message, str::kMsgCannotSaveFile);
    EXPECT_TRUE(r.read_only);
    EXPECT_EQ(test::read_file(target), "kept");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"ro.ov2"});

    ASSERT_TRUE(clear_read_only(target));
    r = write_new();
    EXPECT_EQ(r.message, 0);
    EXPECT_FALSE(r.read_only);
    EXPECT_EQ(test::read_file(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Writable by its owner but not by this user (a file of root's, 0644).
    if (::geteuid() != 0 && ::access("/etc/hostname", F_OK) == 0 &&
        ::access("/etc/hostname", W_OK) != 0) {
        r = write_file_atomic("/etc/hostname", [](ByteSink&) { return 0; });
        EXPECT_EQ(r.message, str::kMsgCannotSaveFile);
        EXPECT_TRUE(r.read_only);
    }
}

// Saving to a symbolic link (or a chain of them, relative or absolute)
// writes the file at the end of the chain; the links stay links and the
// temporary goes beside the real file. A link to a file that does not exist
// yet creates that file; a loop of links cannot be saved.
TEST(FileIo, SymbolicLinksAreWrittenThrough) {
    test::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "links");
    const fs::path real = dir / "real" / "poi.ov2";
    test::write_file(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("../real/poi.ov2", dir / "links" / "second.ov2");
    fs::create_symlink(dir / "links" / "second.ov2", dir / "links" / "first.ov2");
    auto write = [](const fs::path& p, const std::string& text) {
        return write_file_atomic(p, [&](ByteSink& out) { return out.write(text) ? 0 : 1; }).message;
    };
    ASSERT_EQ(write(dir / "links" / "first.ov2", "new"), 0);
    EXPECT_EQ(test::read_file(real), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "first.ov2"));
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "second.ov2"));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir / "real"), std::vector<std::string>{"poi.ov2"});
    EXPECT_EQ(entries(dir / "links"), (std::vector<std::string>{"first.ov2", "second.ov2"}));

    // Dangling: the file the link names is made.
    fs::create_symlink("made.ov2", dir / "real" / "dangling.ov2");
    ASSERT_EQ(write(dir / "real" / "dangling.ov2", "made"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "real" / "dangling.ov2"));
    EXPECT_EQ(test::read_file(dir / "real" / "made.ov2"), "made");

    fs::create_symlink("loop2", dir / "links" / "loop1");
    fs::create_symlink("loop1", dir / "links" / "loop2");
    EXPECT_EQ(write(dir / "links" / "loop1", "x"), str::kMsgCannotSaveFile);
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "loop1"));
}

// A target whose name is near the longest a file name can be (255 bytes)
// still gets a temporary beside it, and its leftovers are still recognised.
TEST(FileIo, LongNamesCanBeSaved) {
    test::TempDir dir;
    const std::string name = std::string(251, 'n') + ".ov2";
    const fs::path target = dir / name;
    ASSERT_EQ(
        write_file_atomic(target, [](ByteSink& out) { return out.write("long") ? 0 : 1; }).message,
        0);
    EXPECT_EQ(test::read_file(target), "long");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});

    // A leftover of a killed save: the name cut to fit, the process gone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string leftover = "." + name.substr(0, 255 - 1 - 12 - 10 - 1 - 6) + ".orvane-tmp-" +
                                 std::to_string(child) + "-Ab12Cd";
    ASSERT_LE(leftover.size(), 255u);
    test::write_file(dir / leftover, "half");
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / leftover).c_str(), old, 0), 0);
    EXPECT_EQ(remove_stale_temporaries(target), 1);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
}

// A new file gets 0666 less the process's umask, as any program's new file;
// a replaced file keeps its mode.
TEST(FileIo, NewFilesFollowTheUmask) {
    test::TempDir dir;
    struct Case {
        mode_t mask;
        mode_t mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        ::umask(c.mask);
        const fs::path target = dir / ("new" + std::to_string(c.mask) + ".ov2");
        const int m =
            write_file_atomic(target, [](ByteSink& out) { return out.write("x") ? 0 : 1; }).message;
        ::umask(saved);
        ASSERT_EQ(m, 0);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.mask;
    }
}

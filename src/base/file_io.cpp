#include "base/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <new>
#include <string_view>
#include <system_error>

#include "base/string_ids.h"
#include "base/ascii.h"

namespace orv::base {

namespace fs = std::filesystem;

namespace {

// When this process started (close enough: when the library's statics were
// set up, before main).
const struct timespec g_process_start = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// Temporaries are named ".<target name>" + kTempMarker + "<pid>-<six letters
// or digits>": a name no user would choose, that tells whose save it was.
constexpr std::string_view kTempMarker = ".orvane-tmp-";
constexpr std::size_t kTempRandom = 6;

bool is_temp_suffix(std::string_view s) {
    if (s.size() != kTempRandom) return false;
    for (char c : s) {
        if (!is_ascii_alnum(c)) return false;
    }
    return true;
}

// The part of the target's name that its temporaries carry: all of it, or
// as much as leaves room for the rest within the longest file name (255
// bytes) for a long one.
std::string_view temp_stem(std::string_view name) {
    constexpr std::size_t kRoom = 255 - 1 - kTempMarker.size() - 10 - 1 - kTempRandom;
    return name.substr(0, std::min(name.size(), kRoom));
}

// The process id in the name of one of our temporaries of the file `name`,
// or 0 when `entry` is not such a name.
pid_t temporary_owner(std::string_view entry, std::string_view target_name) {
    const std::string_view name = temp_stem(target_name);
    const std::size_t head = 1 + name.size() + kTempMarker.size();
    if (entry.size() <= head || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry.substr(1 + name.size(), kTempMarker.size()) != kTempMarker) {
        return 0;
    }
    const std::string_view rest = entry.substr(head);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 ||
        !is_temp_suffix(rest.substr(dash + 1))) {
        return 0;
    }
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// A fresh temporary name for a save of the file `name` by this process.
std::string temporary_name(std::string_view target_name) {
    const std::string_view name = temp_stem(target_name);
    static std::atomic<std::uint64_t> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // splitmix64 over the time and a counter: names differ between tries and
    // between threads; O_EXCL settles any clash.
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out =
        "." + std::string(name) + std::string(kTempMarker) + std::to_string(::getpid()) + "-";
    for (std::size_t i = 0; i < kTempRandom; ++i, x /= 62) out += kChars[x % 62];
    return out;
}

// The file a save of `path` replaces: `path` itself, or the file at the end
// of its chain of symbolic links (which need not exist yet). False for a
// loop or a chain too long to follow.
bool save_target(const fs::path& path, fs::path& out) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) return false;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return false;
}

// Whether an existing file may be replaced: its owner's write bit is set and
// this user may write it.
bool may_replace(const fs::path& path, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

int remove_stale_temporaries(const fs::path& target) {
    const std::string name = target.filename().string();
    if (name.empty()) return 0;
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // Written at least two seconds before this process started.
    const time_t limit = g_process_start.tv_sec - 2;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = temporary_owner(it->path().filename().native(), name);
        if (pid <= 0 || pid == ::getpid()) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtim.tv_sec >= limit) {
            continue;
        }
        // Its process is gone (not merely out of reach: EPERM means it lives).
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

int read_whole_file(const fs::path& path, std::string& image) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return str::kMsgCannotOpenFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return str::kMsgCannotOpenFile;
    }
    try {
        image.clear();
        image.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return str::kMsgFileOutOfMemory;
    } catch (const std::length_error&) {
        ::close(fd);
        return str::kMsgFileOutOfMemory;
    }
    std::size_t got = 0;
    while (got < image.size()) {
        const ssize_t n = ::read(fd, image.data() + got, image.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return str::kMsgCannotReadFile;
        }
        if (n == 0) {
            // The file shrank while it was read (rewritten, or on a device
            // taken away): what was read is not the file as it was, nor as
            // it is now.
            ::close(fd);
            image.clear();
            return str::kMsgCannotReadFile;
        }
        got += static_cast<std::size_t>(n);
    }
    // A file that grew while we read it: take the rest too.
    char more[65536];
    for (;;) {
        const ssize_t n = ::read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return str::kMsgCannotReadFile;
        }
        if (n == 0) break;
        image.append(more, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

FdSink::FdSink(int fd, std::size_t buffer) : fd_(fd), cap_(buffer) {
    buf_.reserve(cap_);
}

FdSink::~FdSink() = default;

bool FdSink::put(const char* data, std::size_t size) {
    std::size_t off = 0;
    while (off < size) {
        const ssize_t n = ::write(fd_, data + off, size - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    written_ += size;
#if defined(__linux__)
    // Start the write-back of what is written every few megabytes, so that
    // the disk works while the rest is made and the final fsync has little
    // left to wait for. Only a hint: a failure changes nothing.
    constexpr std::uint64_t kKick = std::uint64_t{8} << 20;
    if (written_ - kicked_ >= kKick) {
        ::sync_file_range(fd_, static_cast<off_t>(kicked_),
                          static_cast<off_t>(written_ - kicked_), SYNC_FILE_RANGE_WRITE);
        kicked_ = written_;
    }
#endif
    return true;
}

bool FdSink::flush() {
    if (!failed_ && !buf_.empty()) put(buf_.data(), buf_.size());
    buf_.clear();
    return !failed_;
}

bool FdSink::write(const char* data, std::size_t size) {
    if (failed_) return false;
    if (buf_.size() + size > cap_) {
        if (!flush()) return false;
        // A large block goes straight to the file.
        if (size >= cap_) return put(data, size);
    }
    buf_.append(data, size);
    return true;
}

bool is_read_only_file(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

bool clear_read_only(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return ::chmod(path.c_str(), st.st_mode | S_IWUSR) == 0;
}

AtomicWriteResult write_file_atomic(const fs::path& requested,
                                    const std::function<int(ByteSink&)>& produce) {
    AtomicWriteResult result;
    result.message = str::kMsgCannotSaveFile;
    fs::path path;
    if (!save_target(requested, path)) return result;
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    // Only a regular file is replaced, and only one that may be written.
    if (existed && !S_ISREG(st.st_mode)) return result;
    if (existed && !may_replace(path, st)) {
        result.read_only = true;
        return result;
    }
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    remove_stale_temporaries(path);
    // A new file is made with 0666, which the umask (and a default ACL of
    // the folder) narrows as for any new file.
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        tmp = dir / temporary_name(path.filename().native());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return result;
    int message;
    {
        FdSink sink(fd);
        message = produce(sink);
        if (message == 0 && (!sink.flush() || sink.failed())) message = str::kMsgDiskError;
    }
    // Keep the target's permission bits, as they were.
    if (message == 0 && existed) ::fchmod(fd, st.st_mode & 07777);
    if (message == 0 && ::fsync(fd) != 0) message = str::kMsgDiskError;
    if (::close(fd) != 0 && message == 0) message = str::kMsgDiskError;
    if (message == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) message = str::kMsgCannotSaveFile;
    if (message != 0) {
        ::unlink(tmp.c_str());
        result.message = message;
        return result;
    }
    result.message = 0;
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return result;
}

}  // namespace orv::base

#include "base/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <new>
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

bool is_temp_suffix(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s) {
        if (!is_ascii_alnum(c)) return false;
    }
    return true;
}

}  // namespace

int remove_stale_temporaries(const fs::path& target) {
    const std::string name = target.filename().string();
    if (name.empty()) return 0;
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = "." + name + ".";
    // Written at least two seconds before this process started.
    const time_t limit = g_process_start.tv_sec - 2;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0 ||
            !is_temp_suffix(std::string_view(entry).substr(prefix.size()))) {
            continue;
        }
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtim.tv_sec >= limit) {
            continue;
        }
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

AtomicWriteResult write_file_atomic(const fs::path& path,
                                    const std::function<int(ByteSink&)>& produce) {
    AtomicWriteResult result;
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        result.message = str::kMsgCannotSaveFile;
        return result;
    }
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    remove_stale_temporaries(path);
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        result.message = str::kMsgCannotSaveFile;
        return result;
    }
    const fs::path tmp = tmpl;
    ::fchmod(fd, existed ? (st.st_mode & 07777) | S_IWUSR : 0644);
    int message;
    {
        FdSink sink(fd);
        message = produce(sink);
        if (message == 0 && (!sink.flush() || sink.failed())) message = str::kMsgDiskError;
    }
    if (message == 0 && ::fsync(fd) != 0) message = str::kMsgDiskError;
    if (::close(fd) != 0 && message == 0) message = str::kMsgDiskError;
    if (message == 0 && existed) {
        // Keep the target's permission bits, as they were.
        ::chmod(tmp.c_str(), st.st_mode & 07777);
    }
    if (message == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) message = str::kMsgCannotSaveFile;
    if (message != 0) {
        ::unlink(tmp.c_str());
        result.message = message;
        return result;
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return result;
}

}  // namespace orv::base

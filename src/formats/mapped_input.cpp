#include "formats/mapped_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/file_io.h"
#include "base/string_ids.h"

namespace orv::formats {

namespace {

// ---------------------------------------------------------------------------
// The fault table: the mappings open now, for the SIGBUS handler. A small
// fixed table of atomics, since the handler may run on any thread at any
// moment and can neither lock nor allocate. An entry is filled (size, then
// begin) before its mapping is read and emptied (begin first) before the
// mapping goes.

struct Guard {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> begin{0};  // 0: no mapping
    std::atomic<std::size_t> size{0};      // whole pages
    std::atomic<bool> damaged{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kGuards = 32;
Guard g_guards[kGuards];
std::uintptr_t g_page_mask = 0;
struct sigaction g_previous {};  // set once, before the handler is installed

// A SIGBUS the handler does not take: as the handler before it would have
// had it, or as the default would (the fault comes again on return, now with
// the default action, and ends the process; a SIGBUS sent by another
// process is raised again).
void pass_on(int sig, siginfo_t* info, void* context) {
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    const bool sent = info->si_code <= 0;
    if (g_previous.sa_handler == SIG_IGN && sent) return;
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGBUS, &dfl, nullptr);
    if (sent) ::raise(sig);
}

// Zero pages over [at, at + size) of a mapping. The system call itself, not
// the library's wrapper, which a sanitizer may have replaced with code that
// is not safe in a signal handler.
bool map_zeros(std::uintptr_t at, std::size_t size) {
#if defined(SYS_mmap)
    const long p =
        ::syscall(SYS_mmap, at, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return p == static_cast<long>(at);
#else
    return ::mmap(reinterpret_cast<void*>(at), size, PROT_READ,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
#endif
}

// Async-signal-safe: atomics, the mmap system call and sigaction only.
void on_bus_error(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // a fault, not a signal sent
        for (Guard& g : g_guards) {
            const std::uintptr_t begin = g.begin.load(std::memory_order_acquire);
            if (begin == 0 || addr < begin) continue;
            const std::size_t size = g.size.load(std::memory_order_relaxed);
            if (addr - begin >= size) continue;
            // Zeros from the faulting page to the end of the mapping: the
            // reader runs on to its end without another fault.
            const std::uintptr_t page = addr & g_page_mask;
            if (!map_zeros(page, begin + size - page)) break;
            g.damaged.store(true, std::memory_order_release);
            return;
        }
    }
    pass_on(sig, info, context);
}

// Installed with the first mapping and left in place: taking it away again
// could race with a fault on another thread, and for faults elsewhere it
// does what the handler before it did.
void install_handler(std::size_t page) {
    static std::once_flag once;
    std::call_once(once, [page] {
        g_page_mask = ~static_cast<std::uintptr_t>(page - 1);
        struct sigaction sa {};
        sa.sa_sigaction = on_bus_error;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &g_previous);
    });
}

// An entry for a mapping about to be read, or -1 when the table is full.
int take_guard(const char* base, std::size_t size) {
    for (int i = 0; i < kGuards; ++i) {
        bool expected = false;
        if (!g_guards[i].taken.compare_exchange_strong(expected, true)) continue;
        g_guards[i].damaged.store(false, std::memory_order_relaxed);
        g_guards[i].size.store(size, std::memory_order_relaxed);
        g_guards[i].begin.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

MappedInput::MappedInput() : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {}

MappedInput::~MappedInput() {
    if (guard_ >= 0) g_guards[guard_].begin.store(0, std::memory_order_release);
    if (base_) ::munmap(const_cast<char*>(base_), size_);
    if (guard_ >= 0) g_guards[guard_].taken.store(false, std::memory_order_release);
    if (fd_ >= 0) ::close(fd_);
}

int MappedInput::open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return str::kMsgCannotOpenFile;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return str::kMsgCannotOpenFile;
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) return 0;
    install_handler(page_);
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return base::read_whole_file(path, copy_);
    guard_ = take_guard(static_cast<const char*>(p), page_floor(size_ + page_ - 1));
    if (guard_ < 0) {
        // More files open at once than the table holds: this one is read
        // whole, where a shrinking file is a read error and no fault.
        ::munmap(p, size_);
        return base::read_whole_file(path, copy_);
    }
    base_ = static_cast<const char*>(p);
    ::madvise(p, size_, MADV_SEQUENTIAL);
    return 0;
}

bool MappedInput::damaged() const {
    return guard_ >= 0 && g_guards[guard_].damaged.load(std::memory_order_acquire);
}

void MappedInput::release_range(std::uint64_t from, std::uint64_t to) const {
    if (!base_) return;
    const std::size_t first = page_floor(static_cast<std::size_t>(from) + page_ - 1);
    const std::size_t last = page_floor(std::min<std::size_t>(static_cast<std::size_t>(to), size_));
    if (last > first) ::madvise(const_cast<char*>(base_) + first, last - first, MADV_DONTNEED);
}

void MappedInput::release_before(std::uint64_t offset) {
    const std::size_t upto =
        page_floor(std::min<std::size_t>(static_cast<std::size_t>(offset), size_));
    if (upto > released_ + (4u << 20)) {
        release_range(released_, upto);
        released_ = upto;
    }
}

}  // namespace orv::formats

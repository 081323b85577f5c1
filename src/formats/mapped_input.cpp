#include "formats/mapped_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/file_io.h"
#include "base/string_ids.h"

namespace orv::formats {

MappedInput::MappedInput() : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {}

MappedInput::~MappedInput() {
    if (base_) ::munmap(const_cast<char*>(base_), size_);
    if (fd_ >= 0) ::close(fd_);
}

int MappedInput::open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return str::kMsgCannotOpenFile;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return str::kMsgCannotOpenFile;
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) return 0;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return base::read_whole_file(path, copy_);
    base_ = static_cast<const char*>(p);
    ::madvise(p, size_, MADV_SEQUENTIAL);
    return 0;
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

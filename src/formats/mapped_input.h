// A file to read, mapped into memory. Pages the reader has passed are given
// back as it goes, so that a large file does not stay resident while it is
// converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orv::formats {

// The mapping is private and read-only, so a page given back is simply read
// from the file again should the reader look back. A file that cannot be
// mapped (a pipe, a special file system) is read whole instead.
//
// A mapped file that shrinks while it is read (rewritten by another program,
// on a device unplugged) would end the process with SIGBUS at the first page
// past its new end. While a mapping is open, a SIGBUS handler lays zero
// pages over the rest of it instead and marks it damaged: the reader runs on
// over zeros, on whichever thread it reads, and the caller asks damaged()
// once the reading is over and reports the read error instead of the result.
// Faults anywhere else go to the handler that was there before (or end the
// process as they would have).
class MappedInput {
  public:
    MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;
    ~MappedInput();

    // Returns 0 or a message id: 14217 (cannot open, or not a regular file),
    // or those of base::read_whole_file when the file is read whole.
    int open(const std::filesystem::path& path);
    std::string_view bytes() const {
        return base_ ? std::string_view(base_, size_) : std::string_view(copy_);
    }
    // Whether part of the file could not be read: the bytes from there on
    // read as zeros. Safe from any thread.
    bool damaged() const;
    // Gives back the whole pages of [from, to); safe from any thread.
    void release_range(std::uint64_t from, std::uint64_t to) const;
    // Gives back the pages before `offset` not given back yet, a few
    // megabytes at a time (the reading thread's progress).
    void release_before(std::uint64_t offset);

  private:
    std::size_t page_floor(std::size_t at) const { return at / page_ * page_; }
    const std::size_t page_;
    int fd_ = -1;
    const char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    int guard_ = -1;  // the mapping's entry in the fault table, or -1
    std::string copy_;
};

}  // namespace orv::formats

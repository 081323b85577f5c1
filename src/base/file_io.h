// Reading a whole file into memory and writing a file so that a failure never
// destroys the previous one: the new content goes to a temporary file in the
// same folder, which is flushed to disk and then renamed over the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/byte_sink.h"

namespace orv::base {

// Reads the whole file. Returns 0, 14217 (cannot open), 14218 (out of
// memory) or 14216 (cannot read).
int read_whole_file(const std::filesystem::path& path, std::string& image);

// A ByteSink that buffers and writes to a file descriptor.
class FdSink : public ByteSink {
  public:
    explicit FdSink(int fd, std::size_t buffer = 1 << 20);
    ~FdSink() override;
    bool write(const char* data, std::size_t size) override;
    bool flush();
    bool failed() const { return failed_; }

  private:
    bool put(const char* data, std::size_t size);
    int fd_;
    std::string buf_;
    std::size_t cap_;
    bool failed_ = false;
    std::uint64_t written_ = 0;  // bytes handed to the file
    std::uint64_t kicked_ = 0;   // bytes whose write-back was started
};

// Whether the target exists and cannot be written by its owner (a read-only
// file, which the user may agree to overwrite).
bool is_read_only_file(const std::filesystem::path& path);
// Gives the file its owner write permission back.
bool clear_read_only(const std::filesystem::path& path);

struct AtomicWriteResult {
    int message =
        0;  // 0, 14220 (cannot create or replace), 14221 (write failed), or the writer's id
    bool read_only = false;  // refused (14220): the target may not be written
};

// Writes `path` through `produce`, which gets a sink and returns 0 or a
// message id. The content lands in a temporary file beside the target that is
// renamed over it only when everything was written and flushed; otherwise
// the temporary file is removed and the target is left as it was.
//  - A symbolic link (or a chain of them) is written through: the file at the
//    end of the chain is replaced, the temporary goes beside it and the links
//    stay links.
//  - A target that may not be written (its owner's write bit is clear, or
//    this user has no write access, as the shell checks before `>`) is not
//    replaced: 14220 with read_only set. The caller may give the permission
//    back (clear_read_only) and try again.
//  - A replaced file keeps its permission bits; a new file gets 0666 less
//    the process's umask.
// A process killed during a save cannot remove its temporary file: the next
// save of the same target removes such leftovers (see remove_stale_temporaries).
AtomicWriteResult write_file_atomic(const std::filesystem::path& path,
                                    const std::function<int(ByteSink&)>& produce);

// Removes the leftovers of saves of `target` that were cut off (the process
// was killed or the machine stopped). Only files that are certainly such
// leftovers go: named ".<name>.orvane-tmp-<pid>-<six letters or digits>" (as
// write_file_atomic names its temporaries), regular files (not links) of this
// user, whose process is gone, and last written before this process started
// (with two seconds of margin for coarse file times), so that a save running
// now, or in a process this one cannot see, is never disturbed. Returns how
// many were removed. write_file_atomic (and so the settings store) calls it
// before each save.
int remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace orv::base

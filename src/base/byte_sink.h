// Where writers put their bytes: a file (FdSink), a string, or a test's own
// sink.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::base {

// Bytes out. write() returns false on a failed write; the writer then stops
// with 14221.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char* data, std::size_t size) = 0;
    bool write(std::string_view s) { return write(s.data(), s.size()); }
};

// A ByteSink into a string (tests, the clipboard, in-memory conversions).
class StringSink : public ByteSink {
public:
    bool write(const char* data, std::size_t size) override {
        out.append(data, size);
        return true;
    }
    std::string out;
};

}  // namespace orv::base

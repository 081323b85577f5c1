// A strict reader of multipart/form-data bodies (RFC 7578 over RFC 2046
// section 5.1.1), for the tests of the device upload. cpp-httplib's parser,
// which the simulator uses, passes over an empty part (two delimiter lines in
// a row); a device's parser need not, so the tests check the client's bodies
// with this reader too.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

struct FormFile {
    std::string filename;
    std::string content;
};

namespace form_data_detail {

inline bool iequal_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The value of `name="..."` (or unquoted) among the parameters of a header value.
inline std::string parameter(std::string_view value, std::string_view name) {
    for (std::size_t at = 0; (at = value.find(';', at)) != std::string_view::npos;) {
        std::string_view rest = value.substr(++at);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (!iequal_prefix(rest, name) || rest.substr(name.size(), 1) != "=") continue;
        rest.remove_prefix(name.size() + 1);
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t end = rest.find('"', 1);
            return end == std::string_view::npos ? std::string() : std::string(rest.substr(1, end - 1));
        }
        return std::string(rest.substr(0, rest.find(';')));
    }
    return {};
}

// One part: its header lines, an empty line, its content.
inline std::string read_part(std::string_view part, std::vector<FormFile>& files) {
    const std::size_t head_end = part.find("\r\n\r\n");
    if (part.rfind("--", 0) == 0) return "an empty part (two delimiter lines in a row)";
    if (head_end == std::string_view::npos) return "a part without the empty line after its headers";
    std::string filename;
    bool form_data = false;
    std::string_view head = part.substr(0, head_end);
    while (!head.empty()) {
        const std::size_t eol = head.find("\r\n");
        const std::string_view line = head.substr(0, eol);
        head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return "a header line without a name";
        if (iequal_prefix(line, "content-disposition:")) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            form_data = iequal_prefix(value, "form-data");
            filename = parameter(value, "filename");
        }
    }
    if (!form_data) return "a part that is not form-data";
    if (filename.empty()) return "a part without a file name";
    files.push_back({filename, std::string(part.substr(head_end + 4))});
    return {};
}

}  // namespace form_data_detail

// Reads the body: it opens with "--BOUNDARY" CRLF, each part is header lines
// (each "Name: value"), an empty line and the content, parts are separated by
// CRLF "--BOUNDARY" CRLF, and CRLF "--BOUNDARY--" ends the body. Every part
// must be `form-data` with a filename. Returns "" when the body is sound,
// else what is wrong with it.
inline std::string read_form_data(std::string_view content_type, std::string_view body, std::vector<FormFile>& files) {
    using namespace form_data_detail;
    if (!iequal_prefix(content_type, "multipart/form-data")) return "not multipart/form-data";
    const std::string boundary = parameter(content_type, "boundary");
    if (boundary.empty() || boundary.size() > 70) return "no usable boundary";
    const std::string delimiter = "--" + boundary;
    if (body.rfind(delimiter + "\r\n", 0) != 0) return "the body does not open with the delimiter line";
    std::size_t at = delimiter.size() + 2;
    for (;;) {
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string_view::npos) return "no closing delimiter";
        if (std::string why = read_part(body.substr(at, next - at), files); !why.empty()) return why;
        at = next + 2 + delimiter.size();
        if (body.substr(at, 2) == "--") {
            const std::string_view tail = body.substr(at + 2);
            return tail.empty() || tail.rfind("\r\n", 0) == 0 ? std::string() : "bytes after the closing delimiter";
        }
        if (body.substr(at, 2) != "\r\n") return "a delimiter not followed by a line break";
        at += 2;
    }
}

}  // namespace orv::test

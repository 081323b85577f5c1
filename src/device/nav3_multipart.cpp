/*
 * Builds the upload body in memory. It first picks a boundary whose delimiter appears in no file's
 * bytes, then writes one part per file under the field name "file" and closes with the final
 * delimiter. The body holds its own copy of every file's bytes.
 */
#include "device/nav3_multipart.h"

namespace orv::device {
namespace {

bool any_holds(const std::vector<MultipartFile>& files, const std::string& delimiter) {
    for (const MultipartFile& f : files) {
        if (f.bytes.find(delimiter) != std::string_view::npos) return true;
    }
    return false;
}

// The filename parameter's value: the quote and line breaks escaped as a
// browser sends them, so the header line stays one quoted string.
std::string quoted_filename(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

MultipartBody build_multipart_body(const std::vector<MultipartFile>& files) {
    MultipartBody out;
    out.boundary = "OrvaneApp";
    // Each retry changes the boundary. With two files, one of which holds "--OrvaneApp", the next
    // candidate is "OrvaneApp-1-2", then "OrvaneApp-2-2", and so on until no file matches. An
    // empty file list keeps "OrvaneApp".
    for (int n = 1; any_holds(files, "--" + out.boundary); ++n) {
        out.boundary = "OrvaneApp-" + std::to_string(n) + "-" + std::to_string(files.size());
    }
    out.content_type = "multipart/form-data; boundary=" + out.boundary;
    std::size_t total = 0;
    // The 160 bytes cover each part's fixed header text. The reserve is only a hint, so a longer
    // escaped filename still fits.
    for (const MultipartFile& f : files) total += f.bytes.size() + f.filename.size() + 160;
    std::string& body = out.body;
    body.reserve(total + out.boundary.size() + 8);
    for (const MultipartFile& f : files) {
        body += "--" + out.boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"file\"; filename=\"";
        body += quoted_filename(f.filename);
        body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        body.append(f.bytes);
        body += "\r\n";
    }
    body += "--" + out.boundary + "--\r\n";
    return out;
}

}  // namespace orv::device

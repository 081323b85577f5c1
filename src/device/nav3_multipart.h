// The body of the device's upload: standard multipart/form-data (RFC 7578,
// RFC 2046 section 5.1.1), one part per file, all under the field name
// "file":
//
//   --BOUNDARY CRLF
//   Content-Disposition: form-data; name="file"; filename="NAME.ov2" CRLF
//   Content-Type: application/octet-stream CRLF
//   CRLF
//   bytes CRLF
//   --BOUNDARY CRLF
//   ... the next part ...
//   bytes CRLF
//   --BOUNDARY-- CRLF
//
// Each part is opened by exactly one delimiter line, so there is no empty part
// between two files (a body with two delimiter lines in a row carries an empty
// part that strict parsers refuse).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::device {

struct MultipartFile {
    std::string filename;    // UTF-8, as the receiver is to store it
    std::string_view bytes;  // the file's content (must outlive the call)
};

struct MultipartBody {
    std::string boundary;      // "OrvaneApp", or longer if a file holds that line
    std::string content_type;  // "multipart/form-data; boundary=..."
    std::string body;
};

// The boundary is "OrvaneApp" unless some file's bytes contain "--OrvaneApp";
// then a suffix is added until no file contains the delimiter. In the
// filename, '"', CR and LF are written as %22, %0D and %0A, as browsers do.
MultipartBody build_multipart_body(const std::vector<MultipartFile>& files);

}  // namespace orv::device

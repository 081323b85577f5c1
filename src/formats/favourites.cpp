/*
 * Scans a raw settings-file image byte by byte for fixed-layout entries, and finds such files on
 * disk. read_favourites tests each offset with fixed_fields_match and the kind byte, then locates
 * the name through follow_hops. It decodes the name, reads two little-endian coordinates and
 * passes new rows to the RowSink. A per-read map of first rows per name drives the duplicate rule.
 * favourites_file_in, favourites_file_available and find_favourites_files locate settings files by
 * a localised name with a built-in fallback; find_favourites_files walks folders to a set depth
 * through collect.
 */
#include "formats/favourites.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "table/coord_text.h"
#include "table/field_setters.h"

namespace orv::formats {

namespace {

namespace fs = std::filesystem;

// Progress is reported at least this often while the scan finds nothing.
constexpr std::size_t kProgressStep = 64 * 1024;

std::uint8_t byte_at(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}
std::int8_t signed_at(std::string_view s, std::size_t i) {
    return static_cast<std::int8_t>(byte_at(s, i));
}
std::int32_t int32_at(std::string_view s, std::size_t i) {
    // Little-endian: bytes 01 00 00 00 give 1, and FF FF FF FF gives -1 after the signed cast.
    const std::uint32_t v = static_cast<std::uint32_t>(byte_at(s, i)) |
                            (static_cast<std::uint32_t>(byte_at(s, i + 1)) << 8) |
                            (static_cast<std::uint32_t>(byte_at(s, i + 2)) << 16) |
                            (static_cast<std::uint32_t>(byte_at(s, i + 3)) << 24);
    return static_cast<std::int32_t>(v);
}

// The fixed bytes of an entry: 4 0 . 0 0 0 8 0 at offset 0 and 8 0 at offset 16.
bool fixed_fields_match(std::string_view s, std::size_t r) {
    // Byte 2 is not checked here; it holds the kind, which the caller tests.
    return byte_at(s, r) == 4 && byte_at(s, r + 1) == 0 && byte_at(s, r + 3) == 0 &&
           byte_at(s, r + 4) == 0 && byte_at(s, r + 5) == 0 && byte_at(s, r + 6) == 8 &&
           byte_at(s, r + 7) == 0 && byte_at(s, r + 16) == 8 && byte_at(s, r + 17) == 0;
}

std::int32_t cell_value(std::int32_t units, std::int32_t limit) {
    // Units outside [-limit, limit] become table::kNoCoord rather than being clamped.
    return (units >= -limit && units <= limit) ? units : table::kNoCoord;
}

// What the duplicate rule compares: the first row read with a name.
struct FirstRow {
    std::int32_t lon;
    std::int32_t lat;
    std::u16string memo;
};

bool is_settings_file_name(const fs::path& name, std::string_view wanted) {
    return base::iequals(name.string(), wanted);
}

std::string settings_file_name() {
    const std::string& name = strings::text(str::kMapSettingsFile);
    // An empty string-table entry falls back to the built-in name.
    return name.empty() ? std::string("MapSettings.cfg") : name;
}

void collect(const fs::path& dir, std::string_view wanted, int depth_left,
             std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    // An unlistable folder is skipped without error, and an error while listing ends this folder's
    // walk but keeps the paths found so far.
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        std::error_code sec;
        // symlink_status does not follow links, so a link to a folder is not a directory here and
        // is never entered. A link to a file still reaches favourites_file_available, which
        // follows it.
        const fs::file_status st = it->symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(st)) {
            // With depth_left 0 this folder's files are listed but no subfolder is entered;
            // folders whose name starts with a dot are skipped.
            if (depth_left > 0 && !name.empty() && name[0] != '.') {
                collect(p, wanted, depth_left - 1, out);
            }
        } else if (is_settings_file_name(p.filename(), wanted) && favourites_file_available(p)) {
            out.push_back(p);
        }
    }
}

// Where the name of the entry at r lies, found by two hops from it: its
// length byte at `at`, `length` bytes after that. Positions are signed: the
// hops may point backwards. A hop before the file means no entry here; one
// past its end, or a name running past it (a cut-off last entry), ends the
// scan.
struct NameHop {
    enum What { Entry, NotEntry, End } what = NotEntry;
    long long at = 0;
    long long length = 0;
};

NameHop follow_hops(std::string_view image, std::size_t r) {
    const auto ssize = static_cast<long long>(image.size());
    // Example: r=100 with byte 126 = 30 gives p1=130; byte 130 = 40 gives p2=130+40-26=144; byte
    // 144 = 32 gives n=5, so the name is bytes 145..149, which needs 149 < size. Hop bytes are
    // signed, so bytes 128..255 point backwards.
    const long long p1 = static_cast<long long>(r) + signed_at(image, r + 26);
    if (p1 >= ssize) return {NameHop::End};
    if (p1 < 0) return {NameHop::NotEntry};
    const long long p2 = p1 + signed_at(image, static_cast<std::size_t>(p1)) - 26;
    if (p2 >= ssize) return {NameHop::End};
    if (p2 < 0) return {NameHop::NotEntry};
    // n may come out zero or negative; the caller then decodes no name.
    const long long n = static_cast<long long>(signed_at(image, static_cast<std::size_t>(p2))) - 27;
    if (p2 + n >= ssize) return {NameHop::End};
    return {NameHop::Entry, p2, n};
}

}  // namespace

Status read_favourites(std::string_view image, ReadContext& ctx, RowSink& sink,
                       const FavouritesOptions& options) {
    if (ctx.mode == Mode::Open && ctx.state != nullptr) ctx.state->favourites = true;

    const bool include = options.include_home_recent;
    std::array<std::u16string, 3> category;  // favourite, home, recent destination
    if (include) {
        category = {strings::text16(str::kCategoryFavorite), strings::text16(str::kCategoryHome),
                    strings::text16(str::kCategoryRecent)};
    }

    const std::size_t size = image.size();
    // An image shorter than one entry span gives no rows. last keeps r+26, the furthest fixed
    // offset read, inside the image.
    if (size < kFavEntrySpan) return Status();
    const std::size_t last = size - kFavEntrySpan;

    std::unordered_map<std::u16string, FirstRow> first_rows;
    std::size_t next_report = 0;
    std::size_t r = 0;
    while (r <= last) {
        // Progress and the stop check run at r=0, then once r is kProgressStep bytes past the last
        // report. A long jump by advance_to therefore reports on the next pass.
        if (r >= next_report) {
            sink.progress(r, size);
            next_report = r + kProgressStep;
            if (sink.stop_requested()) return Status();
        }
        const int kind = byte_at(image, r + 2);
        // Without home and recent destinations only kFavKindFavourite entries are read. With them,
        // every kind that passes the fixed bytes is read, and any kind other than favourite or
        // home gets the recent text.
        if (!fixed_fields_match(image, r) || (!include && kind != kFavKindFavourite)) {
            ++r;
            continue;
        }

        const NameHop hop = follow_hops(image, r);
        // A hop past the end stops the whole scan; rows already added are kept.
        if (hop.what == NameHop::End) break;
        if (hop.what == NameHop::NotEntry) {
            ++r;
            continue;
        }
        const long long p2 = hop.at, n = hop.length;

        std::u16string name;
        if (n > 0) {
            name = table::check_name(device::decode_device_text(
                image.substr(static_cast<std::size_t>(p2) + 1, static_cast<std::size_t>(n))));
        }
        // The scan never goes back, whatever the hops say.
        const auto advance_to = [&](long long next) {
            // next is clamped at 0 before the unsigned cast, and r always gains at least 1, so the
            // loop ends.
            r = std::max(r + 1, static_cast<std::size_t>(std::max(next, 0LL)));
        };
        if (name.empty()) {
            // Past the length byte and the name's first byte; without a name
            // only past the length byte, which may be followed by an entry.
            advance_to(n > 0 ? p2 + 2 : p2 + 1);
            continue;
        }

        // Longitude is at offset 8 and latitude at offset 12, each a signed 32-bit value.
        const std::int32_t lon = cell_value(int32_at(image, r + 8), table::kMaxLongitudeUnits);
        const std::int32_t lat = cell_value(int32_at(image, r + 12), table::kMaxLatitudeUnits);
        std::u16string memo;
        if (include) {
            memo = category[kind == kFavKindFavourite ? 0 : kind == kFavKindHome ? 1 : 2];
        }

        const auto found = first_rows.find(name);
        const bool same_entry = found != first_rows.end() && found->second.lon == lon &&
                                found->second.lat == lat &&
                                (!include || found->second.memo == memo);
        // An entry matching its name's first row is dropped without asking the sink; otherwise the
        // sink may still drop it by name.
        if (!same_entry && !sink.drop_duplicate(name)) {
            // try_emplace keeps the first row of a name, so later rows at other positions are
            // added but never become the comparison.
            first_rows.try_emplace(name, FirstRow{lon, lat, memo});
            table::PoiFields fields;
            fields.text = table::RowText(name, u"", memo);
            fields.lon = lon;
            fields.lat = lat;
            sink.add(std::move(fields));
        }
        // Resumes just past the name's last byte: p2=144 and n=5 give 150.
        advance_to(p2 + n + 1);
    }
    return Status();
}

Status read_favourites(std::string_view image, ReadContext& ctx, RowSink& sink) {
    // The home and recent flag comes from the read context's options.
    return read_favourites(image, ctx, sink, FavouritesOptions{ctx.options.favourites_home_recent});
}

fs::path favourites_file_in(const fs::path& folder) {
    const std::string wanted = settings_file_name();
    const fs::path exact = folder / wanted;
    std::error_code ec;
    // An exact match wins, otherwise the first entry equal ignoring case. Failing both, the exact
    // path is returned even though it does not exist, so callers must still test it.
    if (fs::exists(exact, ec)) return exact;
    fs::directory_iterator it(folder, ec);
    if (!ec) {
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (is_settings_file_name(it->path().filename(), wanted)) return it->path();
        }
    }
    return exact;
}

bool favourites_file_available(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // status follows symbolic links; any error, such as a missing file, gives false.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::vector<fs::path> find_favourites_files(const fs::path& root, int max_depth) {
    std::vector<fs::path> out;
    // A negative max_depth is treated as 0. Sorting gives a fixed order, since directory iteration
    // order is unspecified.
    collect(root, settings_file_name(), std::max(max_depth, 0), out);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace orv::formats

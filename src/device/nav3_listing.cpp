// Reading the device's directory pages. The page is an HTML table with one
// row per file; the parser relies only on the link to the file (its target
// begins with the quoted folder path, its text follows the tag's closing "> and
// ends at </a>) and on the <td> cells that follow it in the row. Everything
// is searched forwards once, so the work stays linear in the page's length
// whatever the page holds.
#include <algorithm>
#include <unordered_map>

#include "base/text_codec.h"
#include "device/device_text.h"
#include "device/nav3_client.h"

namespace orv::device {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Case-insensitive search of an ASCII needle (a few bytes long).
std::size_t find_ci(std::string_view hay, std::string_view needle, std::size_t from,
                    std::size_t end = std::string_view::npos) {
    end = std::min(end, hay.size());
    if (needle.empty() || end < needle.size()) return std::string_view::npos;
    const char first = lower(needle[0]);
    for (std::size_t i = from; i + needle.size() <= end; ++i) {
        if (lower(hay[i]) == first && starts_with_ci(hay.substr(i), needle)) return i;
    }
    return std::string_view::npos;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The character references a device page uses, decoded; others stay as text.
std::string decode_entities(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'},  {"&gt;", '>'},  {"&quot;", '"'},
        {"&nbsp;", ' '}, {"&#39;", '\''}, {"&apos;", '\''}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [name, c] : kEntities) {
                if (starts_with_ci(s.substr(i), name)) {
                    out.push_back(c);
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(s[i]);
    }
    return out;
}

// A cell's text: entities decoded, control characters dropped, blanks trimmed.
std::u16string cell_text(std::string_view raw) {
    std::string text = decode_entities(raw);
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept.push_back(c);
    }
    std::u16string out = base::utf8_to_utf16(trim(kept));
    while (!out.empty() && (out.back() == u' ' || out.back() == u'\u3000')) out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && (out[lead] == u' ' || out[lead] == u'\u3000')) ++lead;
    return out.substr(lead);
}

// The first two cells of a row (date, size) in [from, to): <td ...> cells whose
// content does not begin with '<'.
void read_cells(std::string_view page, std::size_t from, std::size_t to, std::u16string& date,
                std::u16string& size) {
    std::u16string* targets[] = {&date, &size};
    const std::size_t limits[] = {64, 32};
    int filled = 0;
    std::size_t at = from;
    while (filled < 2) {
        const std::size_t open = find_ci(page, "<td", at, to);
        if (open == std::string_view::npos) return;
        const std::size_t gt = page.substr(0, to).find('>', open + 3);
        if (gt == std::string_view::npos) return;
        const char after = page[open + 3];
        at = gt + 1;
        if (after != '>' && !is_blank(after)) continue;  // <tdx>, <thead>: not a cell
        if (at < to && page[at] == '<') continue;         // a cell holding markup (the link)
        const std::size_t close = find_ci(page, "</td>", at, to);
        const std::size_t end = close == std::string_view::npos ? to : close;
        const std::string_view raw = page.substr(at, end - at);
        if (raw.size() < limits[filled] * 4) {
            std::u16string text = cell_text(raw);
            if (text.size() < limits[filled]) *targets[filled] = std::move(text);
        }
        ++filled;
        if (close == std::string_view::npos) return;
        at = close + 5;
    }
}

struct Link {
    std::string_view text;  // the raw link text
    std::size_t start;      // where the key was found
    std::size_t rest;       // just after </a>
};

// Every link whose target begins with `key` ("\"/personal/pois/").
std::vector<Link> find_links(std::string_view page, std::string_view key) {
    std::vector<Link> links;
    std::size_t at = 0;
    for (;;) {
        const std::size_t hit = find_ci(page, key, at);
        if (hit == std::string_view::npos) break;
        // No later link can have its text closed if this one cannot.
        const std::size_t gt = page.find("\">", hit + key.size());
        if (gt == std::string_view::npos) break;
        const std::size_t text = gt + 2;
        const std::size_t end = find_ci(page, "</a>", text);
        if (end == std::string_view::npos) break;
        links.push_back({page.substr(text, end - text), hit, end + 4});
        at = end + 4;
    }
    return links;
}

// The file name a link's text gives, split at its last dot; false when it is
// no plain file name of the folder (see the header).
bool file_name_of(std::string_view raw, std::string_view folder, std::u16string& base,
                  std::string& extension) {
    constexpr std::size_t kMaxName = 255;
    if (raw.size() > kMaxName * 4 + 64) return false;  // far too long, whatever it decodes to
    raw = trim(raw);
    if (raw.find('<') != std::string_view::npos) return false;  // markup, not a name
    std::string text = decode_entities(raw);
    // Some pages repeat the folder in the link text ("/dumps/x.bmp").
    if (starts_with_ci(text, folder) && text.size() > folder.size() && text[folder.size()] == '/') {
        text.erase(0, folder.size() + 1);
    }
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
    }
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot + 1 == text.size() || dot == 0) return false;
    const std::string_view stem = std::string_view(text).substr(0, dot);
    if (stem == "." || stem == "..") return false;
    base = base::utf8_to_utf16(stem);
    if (base.size() + 1 + (text.size() - dot - 1) > kMaxName) return false;
    extension.assign(text, dot + 1);
    return true;
}

char16_t fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

std::u16string folded(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = fold(c);
    return out;
}

}  // namespace

std::optional<RelatedFile> related_file_of(std::string_view extension) {
    for (int i = 0; i < kRelatedFileCount; ++i) {
        if (extension.size() == kRelatedExtensions[i].size() &&
            starts_with_ci(extension, kRelatedExtensions[i])) {
            return static_cast<RelatedFile>(i);
        }
    }
    return std::nullopt;
}

std::u16string display_name(std::u16string_view device_name) {
    return decode_device_name(device_name);
}

unsigned PoiSet::mask() const {
    unsigned m = 0;
    for (int i = 0; i < kRelatedFileCount; ++i) {
        if (files[i].present) m |= 1u << i;
    }
    return m;
}

const PoiSet* PoiListing::find(std::u16string_view name) const {
    const std::u16string key = folded(name);
    for (const PoiSet& s : sets) {
        if (s.name.size() == key.size() && folded(s.name) == key) return &s;
    }
    return nullptr;
}

PoiListing parse_poi_listing(std::string_view page) {
    constexpr std::string_view kFolder = "/personal/pois";
    const std::vector<Link> links = find_links(page, "\"/personal/pois/");
    PoiListing listing;
    std::unordered_map<std::u16string, std::size_t> index;  // folded name -> set
    std::u16string base;
    std::string extension;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!file_name_of(links[i].text, kFolder, base, extension)) continue;
        const std::optional<RelatedFile> which = related_file_of(extension);
        if (!which) continue;
        auto [it, added] = index.emplace(folded(base), listing.sets.size());
        if (added) listing.sets.push_back(PoiSet{base, {}});
        ListedFile& file = listing.sets[it->second].files[static_cast<int>(*which)];
        if (file.present) continue;  // the first link of a file counts
        file.present = true;
        const std::size_t row_end = i + 1 < links.size() ? links[i + 1].start : page.size();
        read_cells(page, links[i].rest, row_end, file.date, file.size);
    }
    return listing;
}

ScreenshotListing parse_screenshot_listing(std::string_view page, ScreenshotKind kind) {
    ScreenshotListing listing;
    listing.kind = kind;
    if (kind == ScreenshotKind::None) return listing;
    const bool dumps = kind == ScreenshotKind::Dumps;
    const std::string_view folder = dumps ? "/dumps" : "/personal/screendump";
    const std::string key = "\"" + std::string(folder) + "/";
    const std::vector<Link> links = find_links(page, key);
    std::u16string base;
    std::string extension;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!file_name_of(links[i].text, folder, base, extension)) continue;
        if (!starts_with_ci(extension, dumps ? "bmp" : "png") || extension.size() != 3) continue;
        // Kind 1 lists the current screen as "latest" beside the kept screenshots.
        if (dumps && folded(base) == u"latest") continue;
        Screenshot shot{base, {}, {}};
        const std::size_t row_end = i + 1 < links.size() ? links[i + 1].start : page.size();
        read_cells(page, links[i].rest, row_end, shot.date, shot.size);
        listing.shots.push_back(std::move(shot));
    }
    return listing;
}

}  // namespace orv::device

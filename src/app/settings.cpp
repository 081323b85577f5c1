/*
 * Loads and saves the program's settings through an IniStore, one section per feature.
 * Settings::read fills the option flags from kFlagTable, then the recent list, toolbar, language,
 * code page, window and font values, and write stores them back. On read, out-of-range or missing
 * values become defaults, so the rest of the program can rely on the ranges. Free read_/write_
 * pairs handle the other sections (base points, check window, device, map, dump, links and more)
 * independently of Settings. place_main_window and place_check_window fit saved window geometry
 * into a work area, and settings_path chooses which file the store uses.
 */
#include "app/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "app/commands.h"

namespace orv::app {

// Indexed by the numeric value of Flag, so entry i holds the INI key and default of the flag whose
// value is i. The constructor, read and write all walk it in that order.
const std::array<FlagInfo, kFlagCount> kFlagTable = {{
    {"Show Menu Bar", true},      {"Show Toolbar", true},     {"Large Toolbar", true},
    {"Wrap Toolbar", true},       {"Lng First", false},       {"DMS Format", false},
    {"Compass Direction", false}, {"Auto Column", true},      {"Show Distance", false},
    {"Metric Unit", true},        {"Recent File", true},      {"Fade Window", false},
    {"Shade Table", false},       {"Show Status Bar", true},  {"Signal Mark", false},
    {"Optimise POI", true},       {"Check Name", false},      {"Auto BP", false},
    {"Open Last", false},         {"Translate Name", false},  {"Backup File", true},
    {"Google Maps Cookie", true}, {"Google Maps Memo", true}, {"Google Maps Route", true},
}};

std::string_view flag_key(Flag f) {
    return kFlagTable[static_cast<std::size_t>(f)].key;
}

namespace {

// Key names in [Options]; kInsertList belongs to [Base Points] instead.
constexpr std::string_view kAdjacentDistance = "Adjacent Distance";
constexpr std::string_view kFileCount = "File Count";
constexpr std::string_view kBackupInterval = "Backup Interval";
constexpr std::string_view kGoogleMapsLang = "Google Maps Lang";
constexpr std::string_view kToolbarBkgnd = "Toolbar Bkgnd";
constexpr std::string_view kToolbarSpacing = "Toolbar Spacing";
constexpr std::string_view kToolbarButton = "Toolbar Button";
constexpr std::string_view kLanguage = "Language";
constexpr std::string_view kAnsiCodePage = "ANSI Code Page";
constexpr std::string_view kInsertList = "Insert List";

constexpr int kDefaultFileCount = 7;
constexpr int kDefaultBackupInterval = 10;

// Numbered from 1, so recent_key(1) is "Recent List 1".
std::string recent_key(int number) {
    return "Recent List " + std::to_string(number);
}
// Numbered from 0, so custom_colour_key(0) is "Toolbar Bkgnd 0".
std::string custom_colour_key(int index) {
    return std::string(kToolbarBkgnd) + " " + std::to_string(index);
}

// Integer in lo..hi, otherwise the default.
int in_range_or(int value, int lo, int hi, int def) {
    // Example: in_range_or(0, 1, 9, 7) gives 7, whereas a clamp would give 1.
    return (value >= lo && value <= hi) ? value : def;
}

bool read_flag(const base::IniStore& store, std::string_view section, std::string_view key, bool def) {
    // Any nonzero stored integer counts as on.
    return store.read_int(section, key, def ? 1 : 0) != 0;
}

// A 0x00BBGGRR colour, stored as a decimal number (negative values are taken
// as their 32-bit pattern).
std::uint32_t read_colour(const base::IniStore& store, std::string_view section, std::string_view key,
                          std::uint32_t def) {
    std::optional<long long> v = store.find_int64(section, key);
    // Example: -1 gives 0xFFFFFFFF, while 4294967296 or a missing key gives def.
    if (!v || *v < INT32_MIN || *v > static_cast<long long>(UINT32_MAX)) return def;
    return static_cast<std::uint32_t>(*v);
}

std::string canonical_language(std::string_view value) {
    // Matching ignores case and treats '-' in the value as '_'. Example: "ZH-tw" gives "zh_TW",
    // and anything unmatched gives "auto".
    for (std::string_view known : {"auto", "zh_TW", "en"}) {
        if (value.size() != known.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            char a = value[i], b = known[i];
            if (a == '-') a = '_';
            if (std::tolower(static_cast<unsigned char>(a)) !=
                std::tolower(static_cast<unsigned char>(b))) {
                same = false;
                break;
            }
        }
        if (same) return std::string(known);
    }
    return "auto";
}

bool names_regular_file(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload makes a failed check report false instead of throwing.
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

int clamp_at_least(std::optional<int> v, int def, int min) {
    // Example: a missing value or 300 with def and min 480 both give 480.
    return std::max(v.value_or(def), min);
}

}  // namespace

int default_ansi_code_page(std::string_view locale) {
    // Only the first five characters matter, lower-cased with '-' as '_'. Example: "zh-HK.UTF-8"
    // gives "zh_hk" and so 950. A locale shorter than five characters gives 1252.
    if (locale.size() >= 5) {
        std::string prefix;
        for (char c : locale.substr(0, 5)) {
            prefix +=
                c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (prefix == "zh_tw" || prefix == "zh_hk" || prefix == "zh_mo") return 950;
    }
    return 1252;
}

// Starts from the table's defaults so a Settings never read from a store still has every flag set.
Settings::Settings() {
    for (std::size_t i = 0; i < flags_.size(); ++i) flags_[i] = kFlagTable[i].default_value;
    // Every custom colour starts as the default toolbar background.
    custom_colours.fill(kDefaultToolbarBkgnd);
}

void Settings::read(const base::IniStore& store, std::string_view locale) {
    const std::string_view opt = kSectionOptions;
    // The flags are read first because the recent list below depends on "Recent File".
    for (std::size_t i = 0; i < flags_.size(); ++i) {
        flags_[i] = read_flag(store, opt, kFlagTable[i].key, kFlagTable[i].default_value);
    }
    adjacent_distance = read_flag(store, opt, kAdjacentDistance, true);
    // file_count is read before the list because it bounds how many entries are read.
    file_count = in_range_or(store.read_int(opt, kFileCount, kDefaultFileCount), 1, kMaxRecentFiles,
                             kDefaultFileCount);
    recent.clear();
    // With "Recent File" off the list stays empty. The first empty entry ends the list, so entries
    // after a gap are not loaded.
    if (flag(Flag::RecentFile)) {
        for (int i = 1; i <= file_count; ++i) {
            std::string path = store.read_string(opt, recent_key(i));
            if (path.empty()) break;
            recent.push_back(std::move(path));
        }
    }
    backup_interval = in_range_or(store.read_int(opt, kBackupInterval, kDefaultBackupInterval), 1,
                                  99, kDefaultBackupInterval);
    // Clamped, not replaced by a default: a stored 12 becomes 8.
    google_maps_lang = std::clamp(store.read_int(opt, kGoogleMapsLang, 0), 0, 8);
    // toolbar_bkgnd is read before the custom colours because it is the default for each missing
    // one.
    toolbar_bkgnd = read_colour(store, opt, kToolbarBkgnd, kDefaultToolbarBkgnd);
    for (int i = 0; i < static_cast<int>(custom_colours.size()); ++i) {
        custom_colours[static_cast<std::size_t>(i)] =
            read_colour(store, opt, custom_colour_key(i), toolbar_bkgnd);
    }
    toolbar_spacing = std::clamp(store.read_int(opt, kToolbarSpacing, 0), 0, 9);
    // Kept as the raw stored text; a missing key stays nullopt.
    toolbar_button = store.find(opt, kToolbarButton);
    language = canonical_language(store.read_string(opt, kLanguage, "auto"));
    const int default_cp = default_ansi_code_page(locale);
    // Example: 0 or 70000 gives the locale's default code page.
    ansi_code_page =
        in_range_or(store.read_int(opt, kAnsiCodePage, default_cp), 1, 65535, default_cp);

    const std::string_view win = kSectionWindow;
    // Missing values stay nullopt; place_main_window fills them in.
    window.left = store.find_int(win, "Left");
    window.top = store.find_int(win, "Top");
    window.width = store.find_int(win, "Width");
    window.height = store.find_int(win, "Height");
    window.show = store.find_int(win, "Show");
    window.ie_pane = store.find_int(win, "IE Pane");

    const std::string_view fnt = kSectionFont;
    // Reset first so that, without a face name, height, weight and italic keep the FontSettings
    // defaults.
    font = FontSettings{};
    font.name = store.read_string(fnt, "Name");
    if (!font.name.empty()) {
        font.height = store.read_int(fnt, "Height", 0);
        font.weight = store.read_int(fnt, "Weight", 400);
        font.italic = read_flag(store, fnt, "Italic", false);
    }
    font.color = read_colour(store, fnt, "Color", 0);
    font.use_bkgnd = read_flag(store, fnt, "Use Bkgnd", false);
    std::string bkgnd = store.read_string(fnt, "Bkgnd");
    // The background image is kept only when it names an existing regular file; otherwise
    // font.bkgnd keeps its default.
    if (names_regular_file(bkgnd)) font.bkgnd = std::move(bkgnd);

    insert_list = read_insert_list(store);
}

void Settings::write(base::IniStore& store) const {
    const std::string_view opt = kSectionOptions;
    for (std::size_t i = 0; i < flags_.size(); ++i) {
        store.write_flag(opt, kFlagTable[i].key, flags_[i]);
    }
    store.write_flag(opt, kAdjacentDistance, adjacent_distance);
    // The count and list are written only while "Recent File" is on; otherwise the stored entries
    // are left as they were.
    if (flag(Flag::RecentFile)) {
        // Clamped as in read, so no more entries are written than read will load back.
        const int count = in_range_or(file_count, 1, kMaxRecentFiles, kDefaultFileCount);
        store.write_int(opt, kFileCount, count);
        int written = 0;
        for (const std::string& path : recent) {
            // The first empty path ends the writing, matching read's stop at the first empty
            // entry.
            if (written == count || path.empty()) break;
            store.write_string(opt, recent_key(++written), path);
        }
        // Entries past the end would otherwise be read back as part of the list.
        for (int i = written + 1; i <= kMaxRecentFiles; ++i) store.remove_key(opt, recent_key(i));
    }
    // The interval is written only while "Backup File" is on.
    if (flag(Flag::BackupFile)) {
        store.write_int(opt, kBackupInterval,
                        in_range_or(backup_interval, 1, 99, kDefaultBackupInterval));
    }

    const std::string_view win = kSectionWindow;
    // Only values that are present are written, so unknown geometry stays absent from the file.
    if (window.left) store.write_int(win, "Left", *window.left);
    if (window.top) store.write_int(win, "Top", *window.top);
    if (window.width) store.write_int(win, "Width", *window.width);
    if (window.height) store.write_int(win, "Height", *window.height);
    if (window.show) store.write_int(win, "Show", *window.show);
    // A zero IE Pane is not written, leaving any stored value in place.
    if (window.ie_pane && *window.ie_pane != 0) store.write_int(win, "IE Pane", *window.ie_pane);

    // Height, weight and italic only mean something together with a face name;
    // the colour and the background image apply to the default font as well.
    const std::string_view fnt = kSectionFont;
    const bool named = !font.name.empty();
    if (named) {
        store.write_string(fnt, "Name", font.name);
        store.write_int(fnt, "Height", font.height);
        store.write_int(fnt, "Weight", font.weight);
    }
    store.write_int(fnt, "Color", font.color);
    if (named) store.write_flag(fnt, "Italic", font.italic);
    store.write_flag(fnt, "Use Bkgnd", font.use_bkgnd);
    // Checked again on write, so a background image deleted since the read is not written.
    if (names_regular_file(font.bkgnd)) store.write_string(fnt, "Bkgnd", font.bkgnd);

    store.write_int(opt, kGoogleMapsLang, std::clamp(google_maps_lang, 0, 8));
    store.write_int(opt, kToolbarSpacing, std::clamp(toolbar_spacing, 0, 9));
    store.write_string(opt, kLanguage, canonical_language(language));
    // Written as held; read is what limits the range to 1..65535.
    store.write_int(opt, kAnsiCodePage, ansi_code_page);
}

// Kept apart from write so the toolbar colours are stored only when this is called.
void Settings::write_toolbar_colours(base::IniStore& store) const {
    store.write_int(kSectionOptions, kToolbarBkgnd, toolbar_bkgnd);
    for (int i = 0; i < static_cast<int>(custom_colours.size()); ++i) {
        store.write_int(kSectionOptions, custom_colour_key(i),
                        custom_colours[static_cast<std::size_t>(i)]);
    }
}

void Settings::write_toolbar_buttons(base::IniStore& store) const {
    // With no button text the key is removed, so the next read gives nullopt again.
    if (toolbar_button) {
        store.write_string(kSectionOptions, kToolbarButton, *toolbar_button);
    } else {
        store.remove_key(kSectionOptions, kToolbarButton);
    }
}

// ---- [Profile] ----

void write_profile(base::IniStore& store, const ProfileInfo& info) {
    store.write_string(kSectionProfile, "Product", info.product);
    store.write_string(kSectionProfile, "Version", info.version);
    store.write_string(kSectionProfile, "Company", info.company);
    store.write_string(kSectionProfile, "Written by", info.written_by);
}

long long read_last_notify(const base::IniStore& store) {
    // A missing key gives 0.
    return store.read_int64(kSectionProfile, "Last Notify", 0);
}

void write_last_notify(base::IniStore& store, long long seconds) {
    store.write_int(kSectionProfile, "Last Notify", seconds);
}

// ---- [Base Points] ----

std::string base_point_key(int number) {
    return "BP List " + std::to_string(number);
}

int read_insert_list(const base::IniStore& store) {
    // Example: a missing key gives 1, and 0 also becomes 1.
    return std::clamp(store.read_int(kSectionBasePoints, kInsertList, 1), 1, kMaxBasePoints);
}

BasePointSettings read_base_points(const base::IniStore& store) {
    BasePointSettings s;
    // Reads "BP List 1" upward and stops at the first empty entry or at kMaxBasePoints.
    for (int i = 1; i <= kMaxBasePoints; ++i) {
        std::string entry = store.read_string(kSectionBasePoints, base_point_key(i));
        if (entry.empty()) break;
        s.entries.push_back(std::move(entry));
    }
    s.insert_list = read_insert_list(store);
    // Smaller stored sizes are raised to the minimum dialog size.
    s.width = std::max(store.read_int(kSectionBasePoints, "Width", kMinBasePointsDialogSize),
                       kMinBasePointsDialogSize);
    s.height = std::max(store.read_int(kSectionBasePoints, "Height", kMinBasePointsDialogSize),
                        kMinBasePointsDialogSize);
    return s;
}

void write_base_point_list(base::IniStore& store, const std::vector<std::string>& entries) {
    // These three keys are saved before the section is removed and written back afterwards.
    // Without this, replacing the list would lose them. Removing the section also clears old
    // entries past the new list's end.
    const std::optional<std::string> insert_list = store.find(kSectionBasePoints, kInsertList);
    const std::optional<std::string> width = store.find(kSectionBasePoints, "Width");
    const std::optional<std::string> height = store.find(kSectionBasePoints, "Height");
    store.remove_section(kSectionBasePoints);
    int number = 0;
    for (const std::string& entry : entries) {
        // Entries past kMaxBasePoints are dropped.
        if (number == kMaxBasePoints) break;
        store.write_string(kSectionBasePoints, base_point_key(++number), entry);
    }
    if (insert_list) store.write_string(kSectionBasePoints, kInsertList, *insert_list);
    if (width) store.write_string(kSectionBasePoints, "Width", *width);
    if (height) store.write_string(kSectionBasePoints, "Height", *height);
}

void write_insert_list(base::IniStore& store, int insert_list) {
    // Clamped to the same 1..kMaxBasePoints range as read_insert_list.
    store.write_int(kSectionBasePoints, kInsertList, std::clamp(insert_list, 1, kMaxBasePoints));
}

void write_base_points_size(base::IniStore& store, int width, int height) {
    store.write_int(kSectionBasePoints, "Width", width);
    store.write_int(kSectionBasePoints, "Height", height);
}

// ---- Window placement ----

namespace {

// A window's position along one axis: at the edge when at or before it,
// otherwise no further than leaves room for the minimum size.
int place_start(int value, int edge, int far_edge, int min_size) {
    // Example: edge 0, far_edge 1920, min_size 400: -50 gives 0 and 1800 gives 1520, leaving room
    // for the minimum width.
    if (value <= edge) return edge;
    return std::max(edge, std::min(value, far_edge - min_size));
}

// A window's size along one axis: at least the minimum, otherwise no more
// than reaches the far edge.
int place_size(int value, int start, int far_edge, int min_size) {
    // Example: min_size 400, start 1520, far_edge 1920: 300 gives 400 and 2000 gives 400.
    if (value <= min_size) return min_size;
    return std::max(min_size, std::min(value, far_edge - start));
}

}  // namespace

Placement place_main_window(const WindowSettings& saved, const WorkArea& work, int default_show) {
    // The default size: half the work area, but at least what the table's
    // columns and a toolbar in two rows need, and never more than the area.
    const int width = std::min(std::max(work.width() / 2, kDefaultWindowWidth), work.width());
    const int height = std::min(std::max(work.height() / 2, kDefaultWindowHeight), work.height());
    Placement p;
    // Without a saved position the window is centred for the default size. The left and top edges
    // are computed before the sizes because place_size needs them.
    p.left = place_start(saved.left.value_or(work.left + (work.width() - width) / 2), work.left,
                         work.right, kMinWindowWidth);
    p.top = place_start(saved.top.value_or(work.top + (work.height() - height) / 2), work.top,
                        work.bottom, kMinWindowHeight);
    p.width = place_size(saved.width.value_or(width), p.left, work.right, kMinWindowWidth);
    p.height = place_size(saved.height.value_or(height), p.top, work.bottom, kMinWindowHeight);
    // Only 3 is kept; any other saved or default value becomes 1.
    p.show = saved.show.value_or(default_show) == 3 ? 3 : 1;
    return p;
}

// ---- [Check POI] ----

CheckPoiSettings read_check_poi(const base::IniStore& store) {
    CheckPoiSettings s;
    s.left = store.find_int(kSectionCheckPoi, "Left");
    s.top = store.find_int(kSectionCheckPoi, "Top");
    s.width = store.find_int(kSectionCheckPoi, "Width");
    s.height = store.find_int(kSectionCheckPoi, "Height");
    return s;
}

void write_check_poi(base::IniStore& store, int left, int top, int width, int height) {
    store.write_int(kSectionCheckPoi, "Left", left);
    store.write_int(kSectionCheckPoi, "Top", top);
    store.write_int(kSectionCheckPoi, "Width", width);
    store.write_int(kSectionCheckPoi, "Height", height);
}

Placement place_check_window(const CheckPoiSettings& saved, const WorkArea& work) {
    Placement p;
    // Without saved values the check window is centred at its minimum size.
    p.left = place_start(saved.left.value_or(work.left + (work.width() - kMinCheckWidth) / 2),
                         work.left, work.right, kMinCheckWidth);
    p.top = place_start(saved.top.value_or(work.top + (work.height() - kMinCheckHeight) / 2),
                        work.top, work.bottom, kMinCheckHeight);
    p.width = place_size(saved.width.value_or(kMinCheckWidth), p.left, work.right, kMinCheckWidth);
    p.height =
        place_size(saved.height.value_or(kMinCheckHeight), p.top, work.bottom, kMinCheckHeight);
    return p;
}

// ---- [Open Device] ----

OpenDeviceSettings read_open_device(const base::IniStore& store) {
    OpenDeviceSettings s;
    // Missing values and values under 480 by 360 become 480 by 360.
    s.width = clamp_at_least(store.find_int(kSectionOpenDevice, "Width"), 480, 480);
    s.height = clamp_at_least(store.find_int(kSectionOpenDevice, "Height"), 360, 360);
    return s;
}

void write_open_device(base::IniStore& store, const OpenDeviceSettings& s) {
    store.write_int(kSectionOpenDevice, "Width", s.width);
    store.write_int(kSectionOpenDevice, "Height", s.height);
}

// ---- [Map] ----

std::string MapSettings::geocoder_base() const {
    // An explicit URL takes priority over the default for the chosen geocoder.
    if (!geocoder_url.empty()) return geocoder_url;
    return std::string(geocoder == Geocoder::Google ? kDefaultGoogleGeocoderUrl : kDefaultNominatimUrl);
}

MapSettings read_map(const base::IniStore& store) {
    const std::string_view sec = kSectionMap;
    MapSettings s;
    // A missing key keeps the MapSettings default, while a present empty key stores an empty
    // string.
    if (store.has_key(sec, "Tile URL")) s.tile_url = store.read_string(sec, "Tile URL");
    if (store.has_key(sec, "Tile Attribution")) s.tile_attribution = store.read_string(sec, "Tile Attribution");
    // Only the exact text "google" chooses Google; any other value means Nominatim.
    s.geocoder = store.read_string(sec, "Geocoder") == "google" ? Geocoder::Google : Geocoder::Nominatim;
    s.geocoder_url = store.read_string(sec, "Geocoder URL");
    s.geocoder_key = store.read_string(sec, "Geocoder Key");
    return s;
}

void write_map(base::IniStore& store, const MapSettings& s) {
    const std::string_view sec = kSectionMap;
    store.write_string(sec, "Tile URL", s.tile_url);
    store.write_string(sec, "Tile Attribution", s.tile_attribution);
    store.write_string(sec, "Geocoder", s.geocoder == Geocoder::Google ? "google" : "nominatim");
    store.write_string(sec, "Geocoder URL", s.geocoder_url);
    store.write_string(sec, "Geocoder Key", s.geocoder_key);
}

// ---- [Device] ----

DeviceSettings read_device(const base::IniStore& store) {
    DeviceSettings s;
    std::string address = store.read_string(kSectionDevice, "Address");
    // An empty address keeps the DeviceSettings default.
    if (!address.empty()) s.address = std::move(address);
    return s;
}

void write_device(base::IniStore& store, const DeviceSettings& s) {
    store.write_string(kSectionDevice, "Address", s.address);
}

// ---- [Dump Device] ----

DumpDeviceSettings read_dump_device(const base::IniStore& store) {
    const std::string_view sec = kSectionDumpDevice;
    DumpDeviceSettings s;
    s.dest_folder = store.read_string(sec, "Dest Folder");
    s.append_timestamp = read_flag(store, sec, "Append Timestamp", false);
    s.specify_size = read_flag(store, sec, "Specify Size", false);
    s.image_pixel = read_flag(store, sec, "Image Pixel", true);
    // The limits depend on image_pixel, so it is read first: 16..4096 with defaults 480 by 272,
    // otherwise 10..1000 with default 100.
    const int lo = s.image_pixel ? 16 : 10;
    const int hi = s.image_pixel ? 4096 : 1000;
    s.image_width =
        std::clamp(store.read_int(sec, "Image Width", s.image_pixel ? 480 : 100), lo, hi);
    s.image_height =
        std::clamp(store.read_int(sec, "Image Height", s.image_pixel ? 272 : 100), lo, hi);
    s.keep_ratio = read_flag(store, sec, "Keep Ratio", false);
    // Out-of-range values are clamped to the nearest end of the range.
    s.rotate_image = std::clamp(store.read_int(sec, "Rotate Image", 0), 0, 3);
    s.image_format = std::clamp(store.read_int(sec, "Image Format", 0), 0, 4);
    return s;
}

void write_dump_device(base::IniStore& store, const DumpDeviceSettings& s) {
    const std::string_view sec = kSectionDumpDevice;
    store.write_string(sec, "Dest Folder", s.dest_folder);
    store.write_flag(sec, "Append Timestamp", s.append_timestamp);
    store.write_flag(sec, "Specify Size", s.specify_size);
    store.write_flag(sec, "Image Pixel", s.image_pixel);
    store.write_int(sec, "Image Width", s.image_width);
    store.write_int(sec, "Image Height", s.image_height);
    store.write_flag(sec, "Keep Ratio", s.keep_ratio);
    store.write_int(sec, "Rotate Image", s.rotate_image);
    store.write_int(sec, "Image Format", s.image_format);
}

// ---- Location of the settings file ----

std::filesystem::path settings_path(const std::filesystem::path& exe_dir, const EnvLookup& env) {
    namespace fs = std::filesystem;
    // A settings file next to the executable takes priority. Otherwise an absolute XDG_CONFIG_HOME
    // gives "<it>/orvane", then HOME gives "<home>/.config/orvane". With neither, the portable
    // path is returned even though no file exists there.
    const fs::path portable = exe_dir / kSettingsFileName;
    std::error_code ec;
    if (fs::is_regular_file(portable, ec)) return portable;

    if (std::optional<std::string> xdg = env("XDG_CONFIG_HOME")) {
        fs::path base(*xdg);
        if (base.is_absolute()) return base / "orvane" / kSettingsFileName;
    }
    if (std::optional<std::string> home = env("HOME"); home && !home->empty()) {
        return fs::path(*home) / ".config" / "orvane" / kSettingsFileName;
    }
    return portable;
}

std::filesystem::path settings_path(const std::filesystem::path& exe_dir) {
    // Same lookup using the real process environment, read through getenv at each call.
    return settings_path(exe_dir, [](std::string_view name) -> std::optional<std::string> {
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    });
}

// ---- [Ephemeris] ----

EphemerisSettings read_ephemeris(const base::IniStore& store) {
    EphemerisSettings s;
    std::string host = store.read_string(kSectionEphemeris, "Host");
    // An empty host keeps the EphemerisSettings default.
    if (!host.empty()) s.host = std::move(host);
    return s;
}

void write_ephemeris(base::IniStore& store, const EphemerisSettings& s) {
    store.write_string(kSectionEphemeris, "Host", s.host);
}

// ---- [Links] ----

std::string LinkSettings::address(int command_id) const {
    // Commands other than the four link commands give an empty string.
    switch (command_id) {
        case cmd::kLinkTomTomHome:
            return device_site;
        case cmd::kLinkForum:
            return forum;
        case cmd::kLinkProgramHome:
            return home_page;
        case cmd::kLinkContactAuthor:
            return maintainer_mail;
        default:
            return {};
    }
}

LinkSettings read_links(const base::IniStore& store) {
    const std::string_view sec = kSectionLinks;
    LinkSettings s;
    s.check_updates = read_flag(store, sec, "Check Updates", true);
    // An empty or missing value keeps the field's default.
    const auto read = [&](std::string_view key, std::string& value) {
        std::string v = store.read_string(sec, key);
        if (!v.empty()) value = std::move(v);
    };
    read("Update Host", s.update_host);
    read("Device Site", s.device_site);
    read("Forum", s.forum);
    read("Home Page", s.home_page);
    read("Maintainer Mail", s.maintainer_mail);
    return s;
}

void write_links(base::IniStore& store, const LinkSettings& s) {
    const std::string_view sec = kSectionLinks;
    // Stored as 1 or 0, which read_flag reads back.
    store.write_int(sec, "Check Updates", s.check_updates ? 1 : 0);
    store.write_string(sec, "Update Host", s.update_host);
    store.write_string(sec, "Device Site", s.device_site);
    store.write_string(sec, "Forum", s.forum);
    store.write_string(sec, "Home Page", s.home_page);
    store.write_string(sec, "Maintainer Mail", s.maintainer_mail);
}

}  // namespace orv::app

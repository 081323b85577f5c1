// Typed program settings over an base::IniStore: every section and key the program
// keeps, with its default, range and clamping.
//
// The main window reads [Options], [Window] and [Font] once when it starts
// (Settings::read) and writes them once when it ends (Settings::write). The
// dialogs read and write their own sections when they open and close, through
// the free functions further down.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_store.h"

namespace orv::app {

// Section names.
inline constexpr std::string_view kSectionProfile = "Profile";
inline constexpr std::string_view kSectionOptions = "Options";
inline constexpr std::string_view kSectionWindow = "Window";
inline constexpr std::string_view kSectionFont = "Font";
inline constexpr std::string_view kSectionBasePoints = "Base Points";
inline constexpr std::string_view kSectionCheckPoi = "Check POI";
inline constexpr std::string_view kSectionOpenDevice = "Open Device";
inline constexpr std::string_view kSectionDumpDevice = "Dump Device";
inline constexpr std::string_view kSectionMap = "Map";
inline constexpr std::string_view kSectionDevice = "Device";

// The 24 option flags of [Options], in the order they are stored.
enum class Flag {
    ShowMenuBar,
    ShowToolbar,
    LargeToolbar,
    WrapToolbar,
    LngFirst,
    DmsFormat,
    CompassDirection,
    AutoColumn,
    ShowDistance,
    MetricUnit,
    RecentFile,
    FadeWindow,
    ShadeTable,
    ShowStatusBar,
    SignalMark,
    OptimisePoi,
    CheckName,
    AutoBp,
    OpenLast,
    TranslateName,
    BackupFile,
    GoogleMapsCookie,
    GoogleMapsMemo,
    GoogleMapsRoute,
};
inline constexpr int kFlagCount = 24;

struct FlagInfo {
    std::string_view key;
    bool default_value;
};
// Key name and default of every flag, indexed by the enum's value.
extern const std::array<FlagInfo, kFlagCount> kFlagTable;
std::string_view flag_key(Flag f);

// Toolbar background colour (a 0x00BBGGRR value).
inline constexpr std::uint32_t kDefaultToolbarBkgnd = 0x00FFF8E0;
inline constexpr int kMaxRecentFiles = 9;

// [Window]: the saved main-window placement and map-pane width, as stored
// (absent keys and non-numeric values are empty).
struct WindowSettings {
    std::optional<int> left, top, width, height, show;
    std::optional<int> ie_pane;
};

// [Font]: the POI table's font, text colour and background image.
struct FontSettings {
    std::string name;  // empty: the list's default font (height, weight, italic unused)
    int height = 0;
    int weight = 400;
    std::uint32_t color = 0;
    bool italic = false;
    bool use_bkgnd = false;
    std::string bkgnd;  // image path; empty unless it named an existing file when read
};

class Settings {
  public:
    Settings();

    bool flag(Flag f) const { return flags_[static_cast<std::size_t>(f)]; }
    void set_flag(Flag f, bool on) { flags_[static_cast<std::size_t>(f)] = on; }

    // [Options]
    bool adjacent_distance = true;  // true: distance to the previous row; false: to the base point
    int file_count = 7;             // 1..9
    std::vector<std::string> recent;  // most recent first, at most file_count entries
    int backup_interval = 10;         // minutes, 1..99
    int google_maps_lang = 0;         // 0..8
    std::uint32_t toolbar_bkgnd = kDefaultToolbarBkgnd;
    std::array<std::uint32_t, 16> custom_colours{};  // the colour dialog's custom colours
    int toolbar_spacing = 0;                         // 0..9
    std::optional<std::string> toolbar_button;       // absent: the default buttons
    std::string language = "auto";                   // "auto", "zh_TW" or "en"
    int ansi_code_page = 1252;  // code page of files in the legacy 8-bit encoding

    WindowSettings window;
    FontSettings font;

    // [Base Points] "Insert List": the number (1-based, 1..100) of the place
    // last inserted as the pinned base-point row.
    int insert_list = 1;
    // The settings file, where the personal base-point list is read and
    // written when it is used (empty: none, the list is empty).
    std::filesystem::path file;

    // Reads [Options], [Window], [Font] and "Insert List". `locale` (e.g. "zh_TW.UTF-8")
    // picks the default ANSI code page. Values out of range are replaced.
    void read(const base::IniStore& store, std::string_view locale = {});
    // Writes what the program saves at exit, in this order: the 24 flags,
    // "Adjacent Distance", "File Count" and the recent list (when "Recent File"
    // is on), "Backup Interval" (when "Backup File" is on), [Window] placement
    // and "IE Pane" (when not 0), [Font], then "Google Maps Lang", "Toolbar
    // Spacing", "Language" and "ANSI Code Page".
    void write(base::IniStore& store) const;

    // Written when the toolbar colour is changed: "Toolbar Bkgnd" and the 16
    // custom colours.
    void write_toolbar_colours(base::IniStore& store) const;
    // Written after customising the toolbar; removes the key when no button
    // list is set.
    void write_toolbar_buttons(base::IniStore& store) const;

  private:
    std::array<bool, kFlagCount> flags_{};
};

// The code page used for ANSI text by default: 950 for a Traditional Chinese
// locale (zh_TW, zh_HK, zh_MO), 1252 otherwise.
int default_ansi_code_page(std::string_view locale);

// ---- [Profile] ----
struct ProfileInfo {
    std::string product, version, company, written_by;
};
void write_profile(base::IniStore& store, const ProfileInfo& info);
// Seconds since 2001-01-01 00:00 UTC of the last new-version notice; 0 when absent.
long long read_last_notify(const base::IniStore& store);
void write_last_notify(base::IniStore& store, long long seconds);

// ---- [Base Points] ----
inline constexpr int kMaxBasePoints = 100;
inline constexpr int kMinBasePointsDialogSize = 360;
std::string base_point_key(int number);  // "BP List <number>", 1-based
struct BasePointSettings {
    std::vector<std::string> entries;  // "name>lng>lat>phone>memo", from key 1 on
    int insert_list = 1;               // 1-based, 1..100
    int width = kMinBasePointsDialogSize;
    int height = kMinBasePointsDialogSize;
};
// Entries are read from number 1 until a key is missing or empty, at most 100.
BasePointSettings read_base_points(const base::IniStore& store);
int read_insert_list(const base::IniStore& store);  // clamped to 1..100
// Rewrites the whole section with the given entries, keeping "Insert List"
// (and the dialog size) as they were.
void write_base_point_list(base::IniStore& store, const std::vector<std::string>& entries);
void write_insert_list(base::IniStore& store, int insert_list);
void write_base_points_size(base::IniStore& store, int width, int height);

// ---- Window placement ----
struct WorkArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    int show = 1;  // 1 normal, 3 maximised
};
inline constexpr int kMinWindowWidth = 480;
inline constexpr int kMinWindowHeight = 320;
// The main window's default size where the work area has room for it.
inline constexpr int kDefaultWindowWidth = 1000;
inline constexpr int kDefaultWindowHeight = 640;
// Main window: defaults from the work area (a centred window of half its size,
// but at least the default size as far as the area allows), clamped so that
// the window starts inside the work area and is at least 480 x 320. A saved
// or default show command of 3 stays 3, anything else is 1.
Placement place_main_window(const WindowSettings& saved, const WorkArea& work, int default_show);

// ---- [Check POI] ----
struct CheckPoiSettings {
    std::optional<int> left, top, width, height;
};
inline constexpr int kMinCheckWidth = 320;
inline constexpr int kMinCheckHeight = 240;
CheckPoiSettings read_check_poi(const base::IniStore& store);
void write_check_poi(base::IniStore& store, int left, int top, int width, int height);
// The check-results window: by default 320 x 240 centred in the work area;
// left and top kept inside the work area, at least 320 x 240, at most up to the
// work area's right and bottom edges. `show` is left at 1.
Placement place_check_window(const CheckPoiSettings& saved, const WorkArea& work);

// ---- [Open Device] ----
struct OpenDeviceSettings {
    int width = 480;   // at least 480
    int height = 360;  // at least 360
};
OpenDeviceSettings read_open_device(const base::IniStore& store);
void write_open_device(base::IniStore& store, const OpenDeviceSettings& s);

// ---- [Dump Device] ----
struct DumpDeviceSettings {
    std::string dest_folder;
    bool append_timestamp = false;
    bool specify_size = false;
    bool image_pixel = true;  // sizes in pixels (16..4096), else percent (10..1000)
    int image_width = 480;    // default 480 pixels or 100 %
    int image_height = 272;   // default 272 pixels or 100 %
    bool keep_ratio = false;
    int rotate_image = 0;  // 0..3: 0, 90, 180, 270 degrees clockwise
    int image_format = 0;  // 0..4: jpeg, gif, png, tiff, bmp
};
DumpDeviceSettings read_dump_device(const base::IniStore& store);
void write_dump_device(base::IniStore& store, const DumpDeviceSettings& s);

// ---- [Map] ----
// The services behind the map pane and the address queries. The tile URL is
// a template with {z}, {x}, {y} (and optionally {s}); an empty one shows the
// markers on a plain background. The geocoder answers address and
// coordinate queries: Nominatim by default, or a Google-compatible XML
// geocoding endpoint (with an API key appended when one is set).
enum class Geocoder { Nominatim, Google };
inline constexpr std::string_view kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr std::string_view kDefaultTileAttribution =
    "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors";
inline constexpr std::string_view kDefaultNominatimUrl = "https://nominatim.openstreetmap.org";
inline constexpr std::string_view kDefaultGoogleGeocoderUrl = "https://maps.googleapis.com";
struct MapSettings {
    std::string tile_url{kDefaultTileUrl};
    std::string tile_attribution{kDefaultTileAttribution};  // HTML, shown in the map's corner
    Geocoder geocoder = Geocoder::Nominatim;
    std::string geocoder_url;  // scheme, host and optional port; empty: the backend's public service
    std::string geocoder_key;  // appended as key=... for the Google-compatible backend
    // The base URL in use: geocoder_url, or the chosen backend's default.
    std::string geocoder_base() const;
};
// Keys "Tile URL", "Tile Attribution", "Geocoder" (nominatim | google),
// "Geocoder URL", "Geocoder Key"; absent keys keep the defaults.
MapSettings read_map(const base::IniStore& store);
void write_map(base::IniStore& store, const MapSettings& s);

// ---- [Device] ----
// Where the navigation device's web interface answers when it is attached
// over USB: a host (a link-local IPv4 address by default) with an optional
// ":port". Pointing it at 127.0.0.1:PORT reaches the device simulator.
inline constexpr std::string_view kDefaultDeviceAddress = "169.254.255.1";
struct DeviceSettings {
    std::string address{kDefaultDeviceAddress};
};
DeviceSettings read_device(const base::IniStore& store);  // key "Address"; empty or absent: the default
void write_device(base::IniStore& store, const DeviceSettings& s);

// ---- Location of the settings file ----
inline constexpr std::string_view kSettingsFileName = "orvane.ini";
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
// exe_dir/orvane.ini when that file exists (portable use); otherwise
// $XDG_CONFIG_HOME/orvane/orvane.ini (when set to an absolute path), else
// $HOME/.config/orvane/orvane.ini; without a home folder, exe_dir/orvane.ini.
std::filesystem::path settings_path(const std::filesystem::path& exe_dir);
std::filesystem::path settings_path(const std::filesystem::path& exe_dir, const EnvLookup& env);

// ---- [Ephemeris] ----
// The service the ephemeris update downloads its archive from: scheme, host
// and optional port ("http://name[:port]"); the path and query are fixed.
inline constexpr std::string_view kSectionEphemeris = "Ephemeris";
inline constexpr std::string_view kDefaultEphemerisHost = "http://ephemeris.orvane.example.org";
struct EphemerisSettings {
    std::string host{kDefaultEphemerisHost};
};
EphemerisSettings read_ephemeris(const base::IniStore& store);  // key "Host"; empty or absent: the default
void write_ephemeris(base::IniStore& store, const EphemerisSettings& s);

// ---- [Links] ----
// The program's own web addresses: the update host that holds the version
// file (/OrvaneApp/Version.inf), and the four pages the Help menu opens. The
// defaults name the project's placeholder site under the reserved
// example.org domain; a build for distribution sets its own addresses here.
inline constexpr std::string_view kSectionLinks = "Links";
inline constexpr std::string_view kDefaultUpdateHost = "https://orvane.example.org";
inline constexpr std::string_view kDefaultDeviceSiteUrl = "https://orvane.example.org/devices";
inline constexpr std::string_view kDefaultForumUrl = "https://orvane.example.org/forum";
inline constexpr std::string_view kDefaultHomePageUrl = "https://orvane.example.org";
inline constexpr std::string_view kDefaultMaintainerMail = "mailto:maintainer@orvane.example.org";
struct LinkSettings {
    bool check_updates = true;  // the version check at start
    std::string update_host{kDefaultUpdateHost};  // scheme, host and optional port
    std::string device_site{kDefaultDeviceSiteUrl};  // command 1058
    std::string forum{kDefaultForumUrl};             // command 1059
    std::string home_page{kDefaultHomePageUrl};      // command 1060 and the update notice
    std::string maintainer_mail{kDefaultMaintainerMail};  // command 1061, a mailto: link
    // The address of a Help link command (1058..1061); empty for other ids.
    std::string address(int command_id) const;
};
// Keys "Check Updates" (0|1), "Update Host", "Device Site", "Forum", "Home
// Page", "Maintainer Mail"; absent or empty keys keep the defaults.
LinkSettings read_links(const base::IniStore& store);
void write_links(base::IniStore& store, const LinkSettings& s);

}  // namespace orv::app

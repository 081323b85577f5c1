// The geocoding service behind the address and coordinate queries (commands
// 1027 and 1028): one request per query over net::perform, its answer read
// into a GeocodeResult whatever the backend.
//
// Two backends:
//   - Google-compatible XML: GET <base>/maps/api/geocode/xml?address=...&
//     sensor=false or ?latlng=<lat>,<lng>&sensor=false (and &key=... when a
//     key is set). The answer is searched for its tags as text, without
//     regard to case: <formatted_address>, <location> with <lat> and <lng>,
//     and, when no address came, <status> (ZERO_RESULTS, OVER_QUERY_LIMIT,
//     REQUEST_DENIED). Nothing is parsed as a tree, so an answer that is not
//     well-formed XML simply lacks what is looked for.
//   - Nominatim: GET <base>/search?format=xml&q=...&limit=1 and
//     <base>/reverse?format=xml&lat=...&lon=..., parsed with pugixml: the
//     first <place> (its lat, lon and display_name attributes) or the
//     <result> of a reverse query; none (or an <error> element) is zero
//     results. The public service allows one request per second, so
//     requests are spaced by at least GeocoderConfig::min_interval.
//
// For both, HTTP 429 means over the query limit and 403 a denied request;
// any other answer than 200 is a failed query, and no answer at all (no
// connection, a time-out) is reported as NoConnection.
//
// The address is sent percent-encoded as one query value: every byte but
// the RFC 3986 unreserved characters, so that "A & B" or "#5" reach the
// service as part of the address rather than as query syntax.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace orv::map {

enum class GeocodeBackend { Nominatim, Google };

struct GeocoderConfig {
    GeocodeBackend backend = GeocodeBackend::Nominatim;
    std::string base_url;    // scheme, host and optional port (a trailing "/" is dropped)
    std::string key;         // Google-compatible backend: appended as &key=... when set
    std::string user_agent;  // the program's name and version
    long connect_timeout_ms = 10000;
    long timeout_ms = 30000;
    // Nominatim: the least time between the starts of two requests.
    std::chrono::milliseconds min_interval{1000};
};

enum class GeocodeStatus {
    Ok,            // an address (and for address queries, coordinates) came back
    ZeroResults,   // the service knows no such place
    OverLimit,     // too many queries: wait and ask again
    Denied,        // the service refuses to answer
    Failed,        // an empty or unreadable answer, another status, an HTTP error
    NoConnection,  // no answer at all
};

struct GeocodeResult {
    GeocodeStatus status = GeocodeStatus::Failed;
    std::u16string address;  // trimmed, at most 255 characters
    // Decimal degrees as the service wrote them; empty when absent.
    std::string latitude;
    std::string longitude;
};

// Answers cut to this many bytes are what the parsers look at.
inline constexpr std::size_t kMaxAnswerBytes = 65535;

// The request URLs (exposed for tests).
std::string address_query_url(const GeocoderConfig& config, std::string_view address_utf8);
std::string coordinate_query_url(const GeocoderConfig& config, std::string_view latitude,
                                 std::string_view longitude);

// The answers of the two backends, given an HTTP 200 body.
GeocodeResult read_google_answer(std::string_view body);
GeocodeResult read_nominatim_answer(std::string_view body);

class Geocoder {
  public:
    // Waits the given time while the program stays alive (the window keeps
    // painting); tests pass one that returns at once or sleeps.
    using Wait = std::function<void(std::chrono::milliseconds)>;

    explicit Geocoder(GeocoderConfig config) : config_(std::move(config)) {}

    const GeocoderConfig& config() const { return config_; }
    // Called now and then while a request runs (the window lets paint and
    // timer events run); empty: nothing.
    void while_busy(std::function<void()> busy) { busy_ = std::move(busy); }

    // The place of an address (its text in UTF-16; sent as UTF-8).
    GeocodeResult find_coordinates(std::u16string_view address, const Wait& wait);
    // The address of a place, given in plain decimal degrees.
    GeocodeResult find_address(std::string_view latitude, std::string_view longitude,
                               const Wait& wait);

  private:
    GeocodeResult ask(const std::string& url, const Wait& wait);

    GeocoderConfig config_;
    std::function<void()> busy_;
    bool asked_ = false;
    std::chrono::steady_clock::time_point last_request_;
};

}  // namespace orv::map

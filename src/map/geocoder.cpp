/*
 * Builds the request URLs for both geocoding backends, sends one request per query through
 * net::perform, and reads each answer into a GeocodeResult. find_coordinates and find_address only
 * build a URL and hand it to ask. ask spaces Nominatim requests, turns HTTP failures into statuses
 * and passes a 200 body to that backend's reader. The Google-compatible reader finds tags as plain
 * text through between and find_tag, while the Nominatim reader parses a tree with pugixml. The
 * Geocoder keeps the start time of its last request, so the spacing holds across every query made
 * through the same object.
 */
#include "map/geocoder.h"

#include <pugixml.hpp>
#include <thread>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "formats/xml_text.h"
#include "net/http_client.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

namespace orv::map {

namespace {

// The empty view that between returns when a tag is absent, so plain_text of it yields an empty
// string.
constexpr std::string_view npos_view{};

std::string base_of(const GeocoderConfig& config) {
    std::string base = config.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The first place of `tag` in `text` at or after `from`, without regard to
// ASCII case; npos when absent.
std::size_t find_tag(std::string_view text, std::string_view tag, std::size_t from) {
    // A start position past the end also returns npos, because the loop makes no pass, so callers
    // may search from any offset.
    if (tag.empty() || text.size() < tag.size()) return std::string_view::npos;
    for (std::size_t i = from; i + tag.size() <= text.size(); ++i) {
        if (base::iequals(text.substr(i, tag.size()), tag)) return i;
    }
    return std::string_view::npos;
}

// The text between the tags `open` and `close` within [from, to); `found`
// tells whether both were there. `end` (when given) receives the position
// after the closing tag.
std::string_view between(std::string_view text, int open_id, int close_id, std::size_t from,
                         bool& found, std::size_t* end = nullptr) {
    found = false;
    const std::string& open = strings::text(open_id);
    const std::string& close = strings::text(close_id);
    const std::size_t a = find_tag(text, open, from);
    if (a == std::string_view::npos) return npos_view;
    const std::size_t start = a + open.size();
    // The closing tag is searched only after the opening one, so a closing tag that comes earlier
    // in the text is passed over.
    const std::size_t b = find_tag(text, close, start);
    if (b == std::string_view::npos) return npos_view;
    found = true;
    if (end != nullptr) *end = b + close.size();
    return text.substr(start, b - start);
}

// Markup text as it reads: entities decoded, blanks trimmed.
std::string plain_text(std::string_view markup) {
    std::string out;
    formats::xml::append_unescaped(out, formats::xml::trim_xml_space(markup));
    return out;
}

// An address from the service: UTF-16, cut to 255 characters, trimmed.
std::u16string address_text(std::string_view utf8) {
    std::u16string text = base::utf8_to_utf16(utf8);
    // The cut happens before normalizing, so the trimmed result may end up shorter than the limit.
    if (text.size() > table::kMaxMemoChars) text.resize(table::kMaxMemoChars);
    return table::normalize(text);
}

// A result that carries only a status; its address and coordinates stay empty.
GeocodeResult with_status(GeocodeStatus status) {
    GeocodeResult r;
    r.status = status;
    return r;
}

}  // namespace

std::string address_query_url(const GeocoderConfig& config, std::string_view address_utf8) {
    const std::string value = net::percent_encode(address_utf8);
    if (config.backend == GeocodeBackend::Nominatim)
        return base_of(config) + "/search?format=xml&limit=1&q=" + value;
    // The format string from the string table receives the encoded address as its only argument.
    std::string url =
        base_of(config) + strings::format_text(strings::text(str::kGeocodeAddressQuery), {value});
    // Only the Google-compatible URL gets a key, percent-encoded like the query value; the
    // Nominatim URL never carries one.
    if (!config.key.empty()) url += "&key=" + net::percent_encode(config.key);
    return url;
}

std::string coordinate_query_url(const GeocoderConfig& config, std::string_view latitude,
                                 std::string_view longitude) {
    if (config.backend == GeocodeBackend::Nominatim) {
        return base_of(config) + "/reverse?format=xml&lat=" + net::percent_encode(latitude) +
               "&lon=" + net::percent_encode(longitude);
    }
    std::string url = base_of(config) + strings::format_text(strings::text(str::kGeocodeLatLngQuery),
                                                             {net::percent_encode(latitude),
                                                              net::percent_encode(longitude)});
    if (!config.key.empty()) url += "&key=" + net::percent_encode(config.key);
    return url;
}

GeocodeResult read_google_answer(std::string_view body) {
    // A body longer than the limit is cut and still read, unlike in the Nominatim reader, which
    // rejects it; a tag cut in half is then simply not found.
    if (body.size() > kMaxAnswerBytes) body = body.substr(0, kMaxAnswerBytes);
    bool found = false;
    std::size_t after = 0;
    // after receives the position behind the closing address tag, so the location is looked for
    // only after the address.
    const std::string_view address =
        between(body, str::kGeocodeAddressOpen, str::kGeocodeAddressClose, 0, found, &after);
    if (found) {
        GeocodeResult r;
        r.status = GeocodeStatus::Ok;
        r.address = address_text(plain_text(address));
        // The place follows the address: <location> ... </location>, and
        // within it <lat> and <lng>; a missing tag leaves that value empty.
        const std::string_view location =
            between(body, str::kGeocodeLocationOpen, str::kGeocodeLocationClose, after, found);
        if (found) {
            r.latitude = plain_text(between(location, str::kGeocodeLatOpen, str::kGeocodeLatClose, 0, found));
            r.longitude = plain_text(between(location, str::kGeocodeLngOpen, str::kGeocodeLngClose, 0, found));
        }
        return r;
    }
    // The status tag decides only when no address came. Each known status word is compared without
    // regard to case, and a missing or unknown status gives Failed.
    const std::string status =
        plain_text(between(body, str::kGeocodeStatusOpen, str::kGeocodeStatusClose, 0, found));
    if (!found) return with_status(GeocodeStatus::Failed);
    if (base::iequals(status, strings::text(str::kGeocodeZeroResults)))
        return with_status(GeocodeStatus::ZeroResults);
    if (base::iequals(status, strings::text(str::kGeocodeOverQueryLimit)))
        return with_status(GeocodeStatus::OverLimit);
    if (base::iequals(status, strings::text(str::kGeocodeRequestDenied)))
        return with_status(GeocodeStatus::Denied);
    return with_status(GeocodeStatus::Failed);
}

GeocodeResult read_nominatim_answer(std::string_view body) {
    // ask lets the transfer deliver one byte more than the limit, so a body over the limit was cut
    // short and is not parsed.
    if (body.size() > kMaxAnswerBytes) return with_status(GeocodeStatus::Failed);
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8))
        return with_status(GeocodeStatus::Failed);
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node place;
    std::string address;
    // A search answer takes its first place child and that child's display_name attribute, and a
    // reverse answer takes the result element and its text. Any other root gives Failed.
    if (formats::xml::local_is(root.name(), "searchresults")) {
        place = root.child("place");
        address = place.attribute("display_name").as_string();
    } else if (formats::xml::local_is(root.name(), "reversegeocode")) {
        place = root.child("result");
        address = place.text().as_string();
    } else {
        return with_status(GeocodeStatus::Failed);
    }
    // A known root without the matching child means the service found nothing.
    if (!place) return with_status(GeocodeStatus::ZeroResults);
    GeocodeResult r;
    r.status = GeocodeStatus::Ok;
    r.address = address_text(address);
    // Missing attributes give empty strings, so absent coordinates stay empty instead of failing
    // the result.
    r.latitude = formats::xml::trim_xml_space(place.attribute("lat").as_string());
    r.longitude = formats::xml::trim_xml_space(place.attribute("lon").as_string());
    return r;
}

GeocodeResult Geocoder::find_coordinates(std::u16string_view address, const Wait& wait) {
    return ask(address_query_url(config_, base::utf16_to_utf8(address)), wait);
}

GeocodeResult Geocoder::find_address(std::string_view latitude, std::string_view longitude,
                                     const Wait& wait) {
    return ask(coordinate_query_url(config_, latitude, longitude), wait);
}

GeocodeResult Geocoder::ask(const std::string& url, const Wait& wait) {
    // Spacing applies only to Nominatim, only after a first request and only for a positive
    // interval. With an interval of 1000 ms and 300.4 ms gone, rest rounds up to 700 ms, so the
    // wait never ends early.
    if (config_.backend == GeocodeBackend::Nominatim && asked_ && config_.min_interval.count() > 0) {
        const auto since = std::chrono::steady_clock::now() - last_request_;
        if (since < config_.min_interval) {
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(config_.min_interval - since);
            // The caller's wait lets the window stay alive; without one the thread sleeps.
            if (wait) {
                wait(rest);
            } else {
                std::this_thread::sleep_for(rest);
            }
        }
    }
    // The start time is taken after any wait and before the request, so the interval runs between
    // request starts, however long each answer takes.
    asked_ = true;
    last_request_ = std::chrono::steady_clock::now();

    net::Request req;
    req.url = url;
    req.user_agent = config_.user_agent;
    req.connect_timeout_ms = config_.connect_timeout_ms;
    req.timeout_ms = config_.timeout_ms;
    req.max_body = kMaxAnswerBytes + 1;  // one byte more tells an answer that was too long
    if (busy_) {
        // Returning true lets the transfer go on; busy_ has no way to cancel it.
        req.progress = [this](std::uint64_t, std::uint64_t) {
            busy_();
            return true;
        };
    }
    const net::Response res = net::perform(req);
    // The order matters: a transfer that never completed is NoConnection whatever its status. 429
    // and 403 are checked before the general non-200 case, which also catches an empty 200 body.
    if (!res.completed) return with_status(GeocodeStatus::NoConnection);
    if (res.status == 429) return with_status(GeocodeStatus::OverLimit);
    if (res.status == 403) return with_status(GeocodeStatus::Denied);
    if (res.status != 200 || res.body.empty()) return with_status(GeocodeStatus::Failed);
    return config_.backend == GeocodeBackend::Nominatim ? read_nominatim_answer(res.body)
                                                        : read_google_answer(res.body);
}

}  // namespace orv::map

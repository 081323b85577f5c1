// The geocoding backends: the request URLs, how each backend's answer is
// read, and how HTTP answers map to the query statuses, against fake
// services on loopback.
#include "map/geocoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "loopback_server.h"

namespace orv::map {
namespace {

// Builds a Google-compatible backend config. The key defaults to empty, and the expectations below
// show that an empty key leaves the key parameter out of the URL, while a given key is appended
// last, percent-encoded.
GeocoderConfig google(std::string base, std::string key = {}) {
    GeocoderConfig c;
    c.backend = GeocodeBackend::Google;
    c.base_url = std::move(base);
    c.key = std::move(key);
    return c;
}

// Builds a Nominatim config with a zero minimum interval, so tests that send several requests in a
// row are never asked to pause; the spacing test sets its own interval.
GeocoderConfig nominatim(std::string base) {
    GeocoderConfig c;
    c.backend = GeocodeBackend::Nominatim;
    c.base_url = std::move(base);
    c.min_interval = std::chrono::milliseconds(0);
    return c;
}

TEST(Geocoder, RequestUrlsEncodeTheWholeAddressAsOneValue) {
    // A space, an ampersand, a hash and a plus are query syntax: encoded, they
    // stay part of the address. UTF-8 bytes are sent as %XX.
    EXPECT_EQ(address_query_url(google("http://h:1/"), "A & B #5+1"),
              "http://h:1/maps/api/geocode/xml?address=A%20%26%20B%20%235%2B1&sensor=false");
    // The three UTF-8 bytes of one character come out as three upper-case %XX escapes, and the
    // space in the key is encoded as %20 rather than as a plus.
    EXPECT_EQ(address_query_url(google("http://h", "k y"), "\xE5\x8F\xB0"),
              "http://h/maps/api/geocode/xml?address=%E5%8F%B0&sensor=false&key=k%20y");
    // Coordinates are passed as text and inserted digit for digit, trailing zeros included, with
    // the comma between them left unescaped.
    EXPECT_EQ(coordinate_query_url(google("http://h"), "25.03360", "121.56450"),
              "http://h/maps/api/geocode/xml?latlng=25.03360,121.56450&sensor=false");
    EXPECT_EQ(address_query_url(nominatim("https://n.example"), "a&b"),
              "https://n.example/search?format=xml&limit=1&q=a%26b");
    // Reverse queries put latitude and longitude in separate parameters, and the minus sign is not
    // escaped.
    EXPECT_EQ(coordinate_query_url(nominatim("https://n.example"), "-1.50000", "2.00000"),
              "https://n.example/reverse?format=xml&lat=-1.50000&lon=2.00000");
}

// An answer body and what reading it must give.
struct AnswerCase {
    const char* body;
    GeocodeStatus status;
    const char16_t* address;
    const char* lat;
    const char* lng;
};

// Runs one reader over every case. N comes from the array's size, and Reader can be any callable
// that takes the body text. The cases have no other label, so each check streams the body into its
// failure message to show which case failed.
template <std::size_t N, class Reader>
void expect_answers(const AnswerCase (&cases)[N], Reader read) {
    for (const AnswerCase& c : cases) {
        const GeocodeResult r = read(c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.address, c.address) << c.body;
        EXPECT_EQ(r.latitude, c.lat) << c.body;
        EXPECT_EQ(r.longitude, c.lng) << c.body;
    }
}

TEST(Geocoder, GoogleAnswersAreSearchedForTheirTags) {
    // Tags are searched for in the text rather than checked as XML, so mismatched case in an end
    // tag is accepted. A latitude or longitude counts only after the address, and a missing status
    // with an address is still Ok. Status names match in any case; any other status, an unclosed
    // address or an unclosed status is Failed.
    const AnswerCase cases[] = {
        {"<GeocodeResponse><status>OK</status><result><formatted_address> Taipei &amp; Co "
         "</formatted_address><geometry><location><lat>25.0336</lat><lng>121.5645</lng>"
         "</location></geometry></result></GeocodeResponse>",
         GeocodeStatus::Ok, u"Taipei & Co", "25.0336", "121.5645"},
        // Tags in any case; a location without <lat> leaves the latitude empty.
        {"<FORMATTED_ADDRESS>X</Formatted_Address><Location><LNG> 1.5 </LNG></LOCATION>",
         GeocodeStatus::Ok, u"X", "", "1.5"},
        // A location before the address does not count.
        {"<location><lat>1</lat><lng>2</lng></location><formatted_address>Y</formatted_address>",
         GeocodeStatus::Ok, u"Y", "", ""},
        {"<status>ZERO_RESULTS</status>", GeocodeStatus::ZeroResults, u"", "", ""},
        {"<status>over_query_limit</status>", GeocodeStatus::OverLimit, u"", "", ""},
        {"<Status>REQUEST_DENIED</Status>", GeocodeStatus::Denied, u"", "", ""},
        {"<status>INVALID_REQUEST</status>", GeocodeStatus::Failed, u"", "", ""},
        {"<status>OK", GeocodeStatus::Failed, u"", "", ""},
        {"not xml at all <<<&", GeocodeStatus::Failed, u"", "", ""},
        {"<formatted_address>no end", GeocodeStatus::Failed, u"", "", ""},
    };
    expect_answers(cases, read_google_answer);
}

// A 300-character address comes back as its first 255 characters.
TEST(Geocoder, GoogleAddressesAreCutTo255Characters) {
    const std::string body = "<formatted_address>" + std::string(300, 'a') + "</formatted_address>";
    EXPECT_EQ(read_google_answer(body).address, std::u16string(255, u'a'));
}

TEST(Geocoder, NominatimAnswersAreParsed) {
    // Only the first place is used. A reverse answer takes the trimmed, entity-decoded text of its
    // result element. An empty search or an error element gives ZeroResults, while cut-off,
    // non-Nominatim or empty bodies give Failed.
    const AnswerCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><searchresults querystring=\"x\">"
         "<place place_id=\"1\" lat=\"25.0339\" lon=\"121.5644\" display_name=\"台北101, 信義區, 臺灣\"/>"
         "<place lat=\"9\" lon=\"9\" display_name=\"second\"/></searchresults>",
         GeocodeStatus::Ok, u"台北101, 信義區, 臺灣", "25.0339", "121.5644"},
        {"<searchresults querystring=\"nowhere\"></searchresults>", GeocodeStatus::ZeroResults,
         u"", "", ""},
        {"<reversegeocode><result lat=\"1.5\" lon=\"2.5\"> Some Street &amp; Corner </result>"
         "<addressparts/></reversegeocode>",
         GeocodeStatus::Ok, u"Some Street & Corner", "1.5", "2.5"},
        {"<reversegeocode><error>Unable to geocode</error></reversegeocode>",
         GeocodeStatus::ZeroResults, u"", "", ""},
        {"<searchresults><place lat=\"1\"", GeocodeStatus::Failed, u"", "", ""},
        {"<html>Service unavailable</html>", GeocodeStatus::Failed, u"", "", ""},
        {"", GeocodeStatus::Failed, u"", "", ""},
    };
    expect_answers(cases, read_nominatim_answer);
}

// A fake service that answers every path with a fixed HTTP status and body
// and records what it was asked.
class GeocoderService : public ::testing::Test {
  protected:
    // Registers a handler for every path before the server starts. The handler runs on the
    // server's thread, so it holds the mutex both while recording the request target and
    // User-Agent and while reading the current answer.
    void SetUp() override {
        server_.http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            targets_.push_back(req.target);
            agents_.push_back(req.get_header_value("User-Agent"));
            res.status = status_;
            res.set_content(body_, "text/xml; charset=UTF-8");
        });
        server_.start();
    }
    // Sets the reply for later requests under the same lock the handler takes, so a request sees
    // either the old status and body or the new ones, never a mix of the two.
    void answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }

    // Guards the four fields below, which both the test thread and the server thread touch.
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    std::vector<std::string> targets_;
    std::vector<std::string> agents_;
    // Last, so destroyed first: the server thread stops before the state its
    // handlers use goes.
    test::LoopbackServer server_;
};

TEST_F(GeocoderService, HttpStatusesMapToQueryStatuses) {
    const std::string place =
        "<searchresults><place lat=\"1\" lon=\"2\" display_name=\"P\"/></searchresults>";
    struct Case {
        int http;
        std::string body;
        GeocodeStatus status;
    };
    // 429 and 403 override a valid body, any other non-200 status is a failure, and a 200 with an
    // empty body fails when it is read.
    const Case cases[] = {
        {200, place, GeocodeStatus::Ok},
        {429, place, GeocodeStatus::OverLimit},
        {403, place, GeocodeStatus::Denied},
        {500, place, GeocodeStatus::Failed},
        {404, "", GeocodeStatus::Failed},
        {200, "", GeocodeStatus::Failed},
    };
    GeocoderConfig config = nominatim("http://" + server_.host());
    config.user_agent = "Orvane/9.9";
    Geocoder geocoder(config);
    for (const Case& c : cases) {
        answer(c.http, c.body);
        // The empty second argument leaves the Wait callback unset; the zero interval from
        // nominatim() means no pause is due.
        EXPECT_EQ(geocoder.find_coordinates(u"x", {}).status, c.status) << c.http;
    }
    // One recorded agent per case shows that each call made exactly one request; the assert comes
    // first so that the indexes below are in range.
    ASSERT_EQ(agents_.size(), std::size(cases));
    EXPECT_EQ(agents_[0], "Orvane/9.9");
    EXPECT_EQ(targets_[0], "/search?format=xml&limit=1&q=x");
}

TEST_F(GeocoderService, TheAddressReachesTheServiceAsOneValue) {
    answer(200, "<status>ZERO_RESULTS</status>");
    // The key is sent verbatim and comes last, after the fixed sensor parameter.
    Geocoder geocoder(google("http://" + server_.host(), "secret"));
    EXPECT_EQ(geocoder.find_coordinates(u"A & B 台", {}).status, GeocodeStatus::ZeroResults);
    ASSERT_EQ(targets_.size(), 1u);
    EXPECT_EQ(targets_[0],
              "/maps/api/geocode/xml?address=A%20%26%20B%20%E5%8F%B0&sensor=false&key=secret");
}

TEST_F(GeocoderService, NoServiceIsNoConnection) {
    const std::string base = "http://" + server_.host();
    // The base URL is taken while the server is still up. After stop() nothing listens there, and
    // the refused connection maps to NoConnection rather than Failed.
    server_.stop();
    Geocoder geocoder(google(base));
    EXPECT_EQ(geocoder.find_address("1.00000", "2.00000", {}).status, GeocodeStatus::NoConnection);
}

TEST_F(GeocoderService, NominatimRequestsAreSpacedByTheInterval) {
    answer(200, "<reversegeocode><error>none</error></reversegeocode>");
    GeocoderConfig config = nominatim("http://" + server_.host());
    config.min_interval = std::chrono::hours(1);
    Geocoder geocoder(config);
    std::vector<std::chrono::milliseconds> waits;
    // The callback records each requested pause instead of sleeping, so an hour-long interval
    // costs the test nothing.
    const Geocoder::Wait wait = [&](std::chrono::milliseconds t) { waits.push_back(t); };
    geocoder.find_address("1", "2", wait);
    EXPECT_TRUE(waits.empty());  // the first request goes at once
    geocoder.find_address("1", "2", wait);
    ASSERT_EQ(waits.size(), 1u);
    // The pause is the interval minus the time since the previous request, so it is just under an
    // hour and never more.
    EXPECT_GT(waits[0], std::chrono::minutes(59));
    EXPECT_LE(waits[0], std::chrono::hours(1));
    // The Google-compatible backend has no such pause.
    GeocoderConfig g = google("http://" + server_.host());
    g.min_interval = std::chrono::hours(1);
    Geocoder other(g);
    other.find_address("1", "2", wait);
    other.find_address("1", "2", wait);
    // The Google-compatible geocoder records no new wait even with the same interval, and all four
    // requests reached the server, including the one that followed the recorded pause.
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(targets_.size(), 4u);
}

}  // namespace
}  // namespace orv::map

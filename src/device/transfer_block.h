// The blocks in which POIs pass between this program, its other running
// windows and the sibling route editor. A sender writes a block into shared
// memory named after its own title and tells the receiver to read it (the
// conversation itself is the desktop program's; see docs/exchange.md).
//
// A block is a run of little-endian UTF-16 strings, each ending in a zero
// unit, grouped in records. There is no count and no length: a route block or
// a drag block ends where the next record would start with an empty string;
// a sibling drag block starts every record with one non-zero unit and ends
// with a zero unit in its place. Coordinates are plain signed decimal degrees
// ("%.5f"), empty for none.
//
//   route block         name, longitude, latitude
//   drag block          name, longitude, latitude, phone, memo
//   sibling drag block  (one non-zero unit), name, longitude, latitude
//
// Reading never goes past the bytes it is given: a string without its zero
// unit, or a record cut short by the end of the memory, ends the block there
// and the incomplete record is left out.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::device {

enum class BlockKind {
    Route,        // sent by command (either program)
    Drag,         // rows dragged out of this program's table
    SiblingDrag,  // rows dragged out of the sibling route editor
};

struct TransferRecord {
    std::u16string name, lon, lat, phone, memo;
    bool operator==(const TransferRecord&) const = default;
};

// The senders' titles, which name their shared memory, and the names by which
// their windows are found (compared ignoring case).
inline constexpr std::string_view kOwnTitle = "Orvane for TomTom";
inline constexpr std::string_view kSiblingTitle = "Rastovel for TomTom";
inline constexpr std::string_view kOwnClass = "OrvaneApp";
inline constexpr std::string_view kSiblingClass = "RastovApp";

// Answers to "can you take a route block now" and to a drag hover.
inline constexpr int kAnswerBusy = 1;         // a command is running
inline constexpr int kAnswerNotOrdinary = 2;  // the table is a speed-camera list or a phonebook
inline constexpr int kAnswerReady = 7;        // ready (hover: the drop would be taken)

// The block's bytes. Route and sibling drag blocks carry no phone or memo.
// A record with an empty name would end the block early, so such records are
// not written.
std::string encode_block(BlockKind kind, std::span<const TransferRecord> records);

// The records of a block, read from at most `bytes.size()` bytes (an odd last
// byte is ignored).
std::vector<TransferRecord> decode_block(BlockKind kind, std::string_view bytes);

}  // namespace orv::device

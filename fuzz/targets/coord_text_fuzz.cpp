// Coordinate user text: parse_user_units / parse_user_text / read_cell /
// is_number and the coordinate-pair reader. The first byte picks UTF-8 or
// UTF-16LE for the rest. A value accepted is on its axis, and its display
// text in every notation reads back to the same value.
#include "fuzz_support.h"
#include "table/edit_commands.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::u16string text =
        (data[0] & 1) ? base::utf16le_to_utf16(bytes) : base::utf8_to_utf16(bytes);
    // All four combinations of the two Notation flags.
    const table::Notation notations[] = {
        {false, false}, {false, true}, {true, false}, {true, true}};

    for (int axis : {table::kAxisLongitude, table::kAxisLatitude}) {
        const std::int32_t limit =
            axis == table::kAxisLongitude ? table::kMaxLongitudeUnits : table::kMaxLatitudeUnits;
        const std::optional<std::int32_t> units = table::parse_user_units(text, axis);
        if (units) {
            // An accepted value must lie within ±limit of its axis.
            FUZZ_CHECK(*units >= -limit && *units <= limit, text);
            for (const table::Notation& n : notations) {
                // In each notation, the shown text must read back to the same units through both
                // read_cell_units and parse_user_units.
                const std::u16string shown = table::format_units(*units, axis, n);
                FUZZ_CHECK(table::read_cell_units(shown, n) == *units, shown);
                FUZZ_CHECK(table::parse_user_units(shown, axis) == units, shown);
            }
        }
        // parse_user_text must accept exactly the texts parse_user_units accepts. reformat_cell
        // targets the notation picked by bits 1-2 of the first byte, so 3 picks notations[1].
        for (const table::Notation& n : notations) {
            const std::optional<std::u16string> shown = table::parse_user_text(text, axis, n);
            FUZZ_CHECK(shown.has_value() == units.has_value(), text);
            (void)table::reformat_cell(text, axis, n, notations[(data[0] >> 1) & 3]);
        }
        (void)table::parse_user_degrees(text, axis);
    }
    (void)table::parse_user_text(text, table::kAxisNumber, {});
    for (const table::Notation& n : notations) {
        (void)table::read_cell(text, n);
        (void)table::read_cell_units(text, n);
        (void)table::to_plain_decimal(text, n);
    }
    (void)table::is_number(text);
    std::size_t consumed = 0;
    (void)table::read_decimal(text, &consumed);
    // The count that read_decimal reports must not pass the end of text.
    FUZZ_CHECK(consumed <= text.size());

    // The pair reader runs latitude-first and longitude-first, and each result must pass
    // fuzz::coord_ok with its axis limit.
    for (bool lng_first : {false, true}) {
        const table::CoordPair pair = table::parse_coordinate_pair(text, lng_first);
        FUZZ_CHECK(fuzz::coord_ok(pair.lon, table::kMaxLongitudeUnits));
        FUZZ_CHECK(fuzz::coord_ok(pair.lat, table::kMaxLatitudeUnits));
    }
    (void)table::coord_value(text, table::kAxisLongitude);
    (void)table::coord_value(text, table::kAxisLatitude);
    return 0;
}

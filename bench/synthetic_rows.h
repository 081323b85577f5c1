// Synthetic POI rows for the benchmarks: names of about 16 characters (Latin
// with accents, some CJK), half the rows with a 30-character memo, a third
// with a phone number. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "table/poi_row.h"

namespace orv::bench {

inline table::PoiFields synthetic_row(std::mt19937& rng, std::size_t i) {
    static const char16_t* kWords[] = {u"Café",  u"Station", u"Parking", u"Hôtel", u"台北",
                                       u"車站",  u"Museum",  u"Straße",  u"Plaza", u"公園",
                                       u"Tower", u"Marché",  u"Bridge",  u"咖啡",  u"Garage"};
    std::u16string name;
    while (name.size() < 12) {
        if (!name.empty()) name += u' ';
        name += kWords[rng() % std::size(kWords)];
    }
    name += u' ';
    const std::string num = std::to_string(rng() % 1000);
    name.append(num.begin(), num.end());
    std::u16string phone, memo;
    if (i % 3 == 0) phone = u"+49 30 " + std::u16string(u"1234567").substr(0, 5 + rng() % 3);
    if (i % 2 == 0) memo = u"Open daily 9-18, ring twice ok";
    std::int32_t lon = static_cast<std::int32_t>(rng() % 36000000) - 18000000;
    std::int32_t lat = static_cast<std::int32_t>(rng() % 18000000) - 9000000;
    return table::PoiFields{table::RowText(name, phone, memo), lon, lat};
}

}  // namespace orv::bench

#pragma once
// Views of loaded CMaps that tests compare against expected values.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "cmap/text_cmap.hpp"

namespace folioscope::testing_cmaps {

// Bytes from space-separated hex pairs.
inline std::string bytes(std::string_view hex) {
    std::string out;
    std::istringstream in{std::string(hex)};
    std::string pair;
    while (in >> pair) out.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    return out;
}

// The text a code maps to, or "<none>".
inline std::string looked_up(const ToUnicodeMap& map, std::uint16_t code) {
    const auto text = lookup_unicode(map, code);
    return text ? text->to_string() : "<none>";
}

// Every code of a CID map with its CID.
inline std::map<std::uint16_t, std::uint16_t> cids_of(const CidCMap& map) {
    std::map<std::uint16_t, std::uint16_t> cids;
    map.cids.for_each([&](std::uint16_t code, std::uint16_t cid) { cids[code] = cid; });
    return cids;
}

}  // namespace folioscope::testing_cmaps

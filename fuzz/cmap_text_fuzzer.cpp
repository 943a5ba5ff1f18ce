// libFuzzer target: the lenient text CMap readers (ToUnicode and CID) and the
// lookups on what they build. A "usecmap" parent is served from memory: the
// input itself, read as a binary CMap.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmap/text_cmap.hpp"

namespace {

void check_lookups(const folioscope::ToUnicodeMap& map) {
    for (const auto& range : map.ranges) {
        for (const std::uint16_t code : {range.first_code, range.last_code}) {
            const auto text = folioscope::lookup_unicode(map, code);
            if (text && text->text().empty()) std::abort();
        }
    }
    map.chars.for_each([&](std::uint16_t code, std::string_view text) {
        const auto found = folioscope::lookup_unicode(map, code);
        if (!found || found->text() != text) std::abort();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const folioscope::BcmapsDir folder =
        folioscope::BcmapFolder{"/fuzz", [&](const std::string&) { return std::optional<std::string>(input); }};
    if (const auto map = folioscope::parse_tounicode_cmap(input, folder)) {
        if (map->chars.empty() && map->ranges.empty()) std::abort();
        check_lookups(*map);
    }
    if (const auto cids = folioscope::parse_cid_cmap(input)) {
        if (cids->cids.empty()) std::abort();
    }
    return 0;
}

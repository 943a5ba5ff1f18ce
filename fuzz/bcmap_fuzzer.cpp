// libFuzzer target: the binary CMap reader and both map readers over it.
// Every "usecmap" parent is the input itself, so parent chains loop back on
// themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmap/bcmap_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const folioscope::BcmapsDir folder =
        folioscope::BcmapFolder{"/fuzz", [&](const std::string&) { return std::optional<std::string>(input); }};
    if (const auto map = folioscope::parse_bcmap_unicode(input, folder)) {
        map->chars.for_each([&](std::uint16_t code, std::string_view text) {
            const auto found = folioscope::lookup_unicode(*map, code);
            if (!found || found->text() != text || text.empty()) std::abort();
        });
    }
    if (const auto cids = folioscope::parse_bcmap_cid(input, folder)) {
        if (cids->code_width == 0) std::abort();
    }
    (void)folioscope::bcmap_hex_to_string(input.substr(0, 64));
    return 0;
}

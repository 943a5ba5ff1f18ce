// libFuzzer target: the binary CMap reader and both map readers over it, and
// the on-demand reading of Unicode files checked against the whole. Every
// "usecmap" parent is the input itself, so parent chains loop back on
// themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmap/bcmap_code_texts.hpp"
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
    // A file read on demand answers as the file read whole: the codes the
    // whole map holds, the ends of its ranges and a spread of others.
    if (auto texts = folioscope::BcmapCodeTexts::skim(std::string(input))) {
        const auto whole = folioscope::parse_bcmap_unicode(input, std::nullopt);
        if (!whole) std::abort();
        folioscope::ToUnicodeMap lazy;
        lazy.file_chars = std::move(texts);
        const auto same = [&](std::uint16_t code) {
            const auto a = folioscope::lookup_unicode(*whole, code);
            const auto b = folioscope::lookup_unicode(lazy, code);
            if (a.has_value() != b.has_value() || (a && a->text() != b->text())) std::abort();
        };
        whole->chars.for_each([&](std::uint16_t code, std::string_view) { same(code); });
        for (const auto& range : whole->ranges) {
            same(range.first_code);
            same(range.last_code);
        }
        for (std::uint32_t code = 0; code <= 0xFFFF; code += 251) same(static_cast<std::uint16_t>(code));
        if (folioscope::map_size(lazy) != folioscope::map_size(*whole)) std::abort();
    }
    if (const auto cids = folioscope::parse_bcmap_cid(input, folder)) {
        if (cids->code_width == 0) std::abort();
    }
    (void)folioscope::bcmap_hex_to_string(input.substr(0, 64));
    return 0;
}

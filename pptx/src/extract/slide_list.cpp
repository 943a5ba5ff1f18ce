// The slide list of the presentation part: every `sldId` element takes the
// next number, whether or not it yields a slide.
#include <algorithm>

#include "extract/pptx_parts.hpp"

namespace quorvane::pptx {

std::expected<std::vector<SlideEntry>, PackageError> read_slide_list(std::string_view presentation,
                                                                   const std::optional<SlideFilter>& filter) {
    std::vector<SlideEntry> entries;
    // With a filter, reading stops after the highest number it asks for.
    std::uint64_t last_wanted = (filter && !filter->empty()) ? *filter->rbegin() : 0;
    xml::Tokenizer tokens(presentation);
    std::uint64_t counter = 0;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        if (event->kind == xml::EventKind::EndOfInput) return entries;
        if (event->kind != xml::EventKind::StartTag || event->local_name() != "sldId") continue;
        std::uint64_t number = ++counter;
        if (filter) {
            if (last_wanted > 0 && number > last_wanted) return entries;
            if (!filter->contains(number)) continue;
        }
        if (auto id = relationship_id_attribute(*event)) entries.push_back({number, std::move(*id)});
    }
}

}  // namespace quorvane::pptx

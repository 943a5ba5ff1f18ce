// libFuzzer target: every object of a document read through the reader's
// own object table and through the PDF library alone. The same input is
// loaded twice, once with the table and once without; every object the
// cross-reference table lists is then read by id from both, in the same
// order, and the two descriptions must agree, as must whether loading
// succeeds and the decode of every stream. A document refused for its values
// is compared no further: the two roads may spend the budget on different
// objects first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_object_description.hpp"
#include "reader/library_only_opening.hpp"
#include "reader/reader.hpp"

namespace {

// Objects read per input and values described per object: enough for every
// seed, few enough that an input listing millions of entries stays quick.
constexpr std::size_t kObjectsRead = 2048;
constexpr std::size_t kValuesDescribed = 4096;

std::string described(const folioscope::Document& document, folioscope::ObjectId id) {
    const auto object = document.object(id);
    if (!object) return "none";
    std::string text = quorvane::fuzz::ObjectDescription(kValuesDescribed).describe(*object);
    if (object->is_stream()) {
        const auto decoded = document.decoded_stream_data(*object);
        text += decoded ? " data " + std::to_string(decoded->size()) : " no data";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folioscope;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto table = Document::load_borrowed(bytes);
    auto library = detail::LibraryOnlyOpening::load_borrowed(bytes);
    if (table.has_value() != library.has_value()) std::abort();
    if (!table) return 0;
    if (table->page_count() != library->page_count()) std::abort();
    const std::vector<XrefLocation> locations = table->xref_locations();
    std::vector<std::string> from_table;
    std::vector<std::string> from_library;
    std::size_t read = 0;
    for (const XrefLocation& location : locations) {
        if (++read > kObjectsRead) break;
        from_table.push_back(described(*table, location.id));
        from_library.push_back(described(*library, location.id));
    }
    const std::size_t pages = std::min<std::size_t>(table->page_count(), kObjectsRead);
    for (std::uint32_t page = 1; page <= pages; ++page) {
        from_table.push_back(quorvane::fuzz::ObjectDescription(kValuesDescribed).describe(*table->page(page)));
        from_library.push_back(quorvane::fuzz::ObjectDescription(kValuesDescribed).describe(*library->page(page)));
    }
    if (table->object_values_refusal() || library->object_values_refusal()) return 0;
    for (std::size_t at = 0; at < from_table.size(); ++at) {
        if (from_table[at] == from_library[at]) continue;
        std::fprintf(stderr, "object %zu differs:\n table:   %s\n library: %s\n", at, from_table[at].c_str(),
                     from_library[at].c_str());
        std::abort();
    }
    return 0;
}

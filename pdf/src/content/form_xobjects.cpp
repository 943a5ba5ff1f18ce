/*
 * Sets up form XObjects for painting and keeps the results by object id. A cache miss decodes the
 * form's stream, splits it into operations, reads its matrix and, where it has a resource
 * dictionary, its fonts and XObjects. The XObject collectors sort resource entries into forms and
 * images. Building a set-up adds to a byte count that is checked only as a page starts, so one
 * page may go past the cap.
 */
#include "content/form_xobjects.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace folioscope {
namespace {

void add_xobject(const std::string& name, const Object& value, XObjectMap& map) {
    // The reference is required because a form is known by its object id, read from it below.
    if (!value.is_reference() || !value.is_stream()) return;
    const Object subtype = value.get("Subtype");
    if (subtype.is_name("Form")) {
        map.insert_or_assign(quorvane::utf8_lossy(name), XObjectKind{XObjectKind::Kind::Form, *value.reference_id()});
    } else if (subtype.is_name("Image")) {
        map.insert_or_assign(quorvane::utf8_lossy(name), XObjectKind{XObjectKind::Kind::Image, {}});
    }
}

float number_or(const Object& object, float fallback) {
    if (auto value = object.as_number()) return static_cast<float>(*value);
    return fallback;
}

// Falls back to the default matrix when fewer than six elements are given; a single non-number
// takes the identity's value for its place, so [2 0 0 /x 10 20] reads as 2 0 0 1 10 20.
Matrix form_matrix(const Object& stream) {
    const Object matrix = stream.get("Matrix");
    if (!matrix.is_array() || matrix.size() < 6) return Matrix{};
    return Matrix{number_or(matrix.at(0), 1.0F), number_or(matrix.at(1), 0.0F), number_or(matrix.at(2), 0.0F),
                  number_or(matrix.at(3), 1.0F), number_or(matrix.at(4), 0.0F), number_or(matrix.at(5), 0.0F)};
}

std::optional<FormSetup> build_form_setup(const Document& document, ObjectId id, const FontDecoderTable& table,
                                          const BcmapsDir& bcmaps, FontCache& font_cache) {
    const std::optional<Object> stream = document.object(id);
    if (!stream || !stream->is_stream()) return std::nullopt;
    std::string bytes;
    if (auto decoded = document.decoded_stream_data(*stream)) {
        bytes = std::move(*decoded);
    } else if (auto stored = document.stored_stream_data(*stream)) {
        bytes = std::move(*stored);
    } else {
        return std::nullopt;
    }
    FormSetup setup;
    setup.operations = tokenize_content(std::move(bytes));
    setup.matrix = form_matrix(*stream);
    const Object resources = stream->get("Resources");
    // Without a resource dictionary the form keeps its operations and matrix, with empty font and
    // XObject tables.
    if (resources.is_dictionary()) {
        const Object font_dictionary = resources.get("Font");
        FontResources fonts;
        if (font_dictionary.is_dictionary()) {
            for (auto& [name, font] : font_dictionary.entries()) {
                if (font.is_dictionary()) fonts.emplace_back(name, font);
            }
        }
        // Only a carrier: it must be filled first, as font_tables_of moves its tables out.
        PageSetup tables;
        fill_font_tables(document, std::move(fonts), bcmaps, tables, font_cache);
        setup.fonts = font_tables_of(tables, document, table, bcmaps, font_cache);
        // Nested forms are recorded by id, not built, so a form naming itself causes no recursion
        // here.
        collect_xobjects(document, resources, setup.xobjects);
    }
    return setup;
}

}  // namespace

void collect_xobject_entries(const std::vector<std::pair<std::string, Object>>& entries, XObjectMap& map) {
    for (const auto& [name, value] : entries) add_xobject(name, value, map);
}

void collect_xobjects(const Document&, const Object& resources, XObjectMap& map) {
    const Object xobjects = resources.get("XObject");
    if (!xobjects.is_dictionary()) return;
    collect_xobject_entries(xobjects.entries(), map);
}

std::shared_ptr<const FormSetup> FormCache::setup(const Document& document, ObjectId form,
                                                  const FontDecoderTable& table, const BcmapsDir& bcmaps,
                                                  FontCache& fonts) {
    if (auto found = setups_.find(form); found != setups_.end()) return found->second;
    std::optional<FormSetup> built = build_form_setup(document, form, table, bcmaps, fonts);
    std::shared_ptr<const FormSetup> setup;
    if (built) {
        // Counted before the move below empties `built`.
        held_bytes_ += built->operations.held_bytes();
        setup = std::make_shared<const FormSetup>(std::move(*built));
    }
    // A failed build is stored as null, so later paintings don't try it again.
    setups_.emplace(form, setup);
    return setup;
}

// Stops at zero instead of wrapping: spending 8 with 5 left takes 5.
void FormCache::spend_work(std::uint64_t operations) { work_left_ -= std::min(operations, work_left_); }

void FormCache::start_page() {
    if (held_bytes_ <= form_cache_bytes) return;
    setups_.clear();
    held_bytes_ = 0;
}

}  // namespace folioscope

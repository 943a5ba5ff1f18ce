#include "content/links_and_fields.hpp"

#include <cmath>
#include <memory>
#include <unordered_set>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "content/record_budget.hpp"
#include "load/text_strings.hpp"

namespace folioscope {
namespace {

float rect_number(const Object& object) {
    if (auto value = object.as_number()) return static_cast<float>(*value);
    return 0.0F;
}

struct RectValues {
    float r[4] = {};
};

std::optional<RectValues> read_rect(const Object& holder) {
    const Object rect = holder.get("Rect");
    if (!rect.is_array() || rect.size() < 4) return std::nullopt;
    RectValues values;
    for (std::size_t i = 0; i < 4; ++i) values.r[i] = rect_number(rect.at(i));
    return values;
}

// A URI is meant to be ASCII; producers write UTF-8 into it as often as a
// text string with a byte-order mark.
std::string uri_text(std::string_view bytes) {
    if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF")) return decode_text_string(bytes);
    if (quorvane::is_valid_utf8(bytes)) return std::string(bytes);
    return decode_text_string(bytes);
}

struct FieldWalk {
    const Document& document;
    const PageObjectMap& pages;
    std::vector<TextItem>& items;
    std::unordered_set<ObjectId, ObjectIdHash> visited;
    RecordBudget* budget = nullptr;
};

std::optional<std::string> field_value(const Object& value, std::string_view type) {
    if (type == "Btn") {
        const std::optional<std::string> name = value.as_name();
        if (!name || *name == "Off") return std::nullopt;
        if (*name == "1" || *name == "Yes") return "Yes";
        return quorvane::utf8_lossy(*name);
    }
    if (type == "Tx" || type == "Ch") {
        if (auto bytes = value.as_string()) {
            std::string text = decode_text_string(*bytes);
            if (text.empty()) return std::nullopt;
            return text;
        }
        if (value.is_array()) {
            std::string joined;
            bool any = false;
            for (const Object& element : value.items()) {
                const std::optional<std::string> bytes = element.as_string();
                if (!bytes) continue;
                if (any) joined += ", ";
                joined += decode_text_string(*bytes);
                any = true;
            }
            if (!any) return std::nullopt;
            return joined;
        }
    }
    return std::nullopt;
}

// The full name of a field: its parent's name and its own partial name,
// joined by a period. A name that would grow past the bound keeps its
// parent's (a root's own name is cut at a character boundary).
std::string full_field_name(std::string_view parent, std::string_view partial) {
    constexpr std::size_t cap = quorvane::limits::pdf_field_name_bytes;
    if (partial.empty()) return std::string(parent);
    if (parent.empty()) return std::string(partial.substr(0, quorvane::utf8_valid_prefix(partial.substr(0, cap))));
    if (parent.size() + 1 + partial.size() > cap) return std::string(parent);
    std::string name;
    name.reserve(parent.size() + 1 + partial.size());
    name.append(parent).append(".").append(partial);
    return name;
}

// Emits the field's text; false once the record budget is spent.
bool emit_field(FieldWalk& walk, const Object& field, const std::string& full_name, std::string_view type) {
    if (type.empty() || type == "Sig") return true;
    const Object value = field.get("V");
    if (value.is_null()) return true;
    const std::optional<std::string> text = field_value(value, type);
    if (!text) return true;
    TextItem item;
    item.text = full_name.empty() ? *text : full_name + ": " + *text;
    item.kind = TextItemKind::FormField;
    if (const auto rect = read_rect(field)) {
        item.x = rect->r[0];
        item.y = std::fmin(rect->r[1], rect->r[3]);
        item.width = std::abs(rect->r[2] - rect->r[0]);
        item.height = std::abs(rect->r[3] - rect->r[1]);
    }
    item.page = 1;
    if (const auto page_id = field.get("P").reference_id()) {
        if (auto found = walk.pages.find(*page_id); found != walk.pages.end()) item.page = found->second;
    }
    if (!charge_record(walk.budget, item)) return false;
    walk.items.push_back(std::move(item));
    return true;
}

// What a field hands down to its kids, shared by all of them.
struct Inherited {
    std::string type;
    std::string name;
};

// Depth first over the field tree without recursion; every field object is
// visited once, so a Kids array that leads back to an ancestor ends. Kids
// share what their parent hands down, so a parent with many kids (or one kid
// listed many times) copies nothing per kid. The walk stops when the record
// budget is spent, or once it has read the most field objects it may.
void collect_form_fields(FieldWalk& walk, const Object& root_field) {
    struct Pending {
        Object field;
        std::shared_ptr<const Inherited> inherited;
        std::size_t depth = 0;
    };
    const auto visited = [&](const Object& field) {
        const auto id = field.reference_id();
        return id && walk.visited.contains(*id);
    };
    std::vector<Pending> stack{{root_field, std::make_shared<const Inherited>(), 0}};
    while (!stack.empty()) {
        Pending pending = std::move(stack.back());
        stack.pop_back();
        const Object& field = pending.field;
        if (!field.is_dictionary()) continue;
        if (const auto id = field.reference_id(); id && !walk.visited.insert(*id).second) continue;
        if (walk.visited.size() > quorvane::limits::pdf_form_fields) return;
        std::string partial;
        if (auto bytes = field.get("T").as_string()) partial = decode_text_string(*bytes);
        auto own = std::make_shared<Inherited>();
        own->name = full_field_name(pending.inherited->name, partial);
        own->type = field.get("FT").as_name().value_or(pending.inherited->type);
        const Object kids = field.get("Kids");
        if (kids.is_array()) {
            if (pending.depth >= quorvane::limits::pdf_graph_depth) continue;
            const std::vector<Object> children = kids.items();
            const std::shared_ptr<const Inherited> handed_down = std::move(own);
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                if (child->is_reference() && !visited(*child))
                    stack.push_back({*child, handed_down, pending.depth + 1});
            }
            continue;
        }
        if (!emit_field(walk, field, own->name, own->type)) return;
    }
}

}  // namespace

PageObjectMap build_page_object_map(const Document& document) {
    PageObjectMap map;
    const std::vector<Object>& pages = document.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (auto id = pages[i].reference_id()) map.try_emplace(*id, static_cast<std::uint32_t>(i + 1));
    }
    return map;
}

std::vector<TextItem> collect_page_links(const Document& document, ObjectId page, std::uint32_t page_number,
                                         RecordBudget* budget) {
    std::vector<TextItem> links;
    const std::optional<Object> page_object = document.object(page);
    if (!page_object || !page_object->is_dictionary()) return links;
    const Object annotations = page_object->get("Annots");
    if (!annotations.is_array()) return links;
    // An annotation listed again on the same page is one link.
    std::unordered_set<ObjectId, ObjectIdHash> seen;
    for (const Object& annotation : annotations.items()) {
        if (const auto id = annotation.reference_id(); id && !seen.insert(*id).second) continue;
        if (!annotation.is_dictionary() || !annotation.get("Subtype").is_name("Link")) continue;
        const auto rect = read_rect(annotation);
        if (!rect) continue;
        const Object action = annotation.get("A");
        if (!action.is_dictionary()) continue;
        const std::optional<std::string> uri = action.get("URI").as_string();
        if (!uri) continue;
        TextItem item;
        item.text = uri_text(*uri);
        item.kind = TextItemKind::Link;
        item.link_target = item.text;
        item.x = rect->r[0];
        item.y = rect->r[1];
        item.width = rect->r[2] - rect->r[0];
        item.height = rect->r[3] - rect->r[1];
        item.page = page_number;
        if (!charge_record(budget, item)) break;
        links.push_back(std::move(item));
    }
    return links;
}

std::vector<TextItem> collect_document_form_fields(const Document& document, const PageObjectMap& pages,
                                                   RecordBudget* budget) {
    std::vector<TextItem> items;
    const Object root = document.trailer().get("Root");
    if (!root.is_reference() || !root.is_dictionary()) return items;
    const Object form = root.get("AcroForm");
    if (!form.is_dictionary()) return items;
    const std::optional<std::vector<Object>> fields = resolve_array(document, form.get("Fields"));
    if (!fields) return items;
    FieldWalk walk{document, pages, items, {}, budget};
    for (const Object& field : *fields) {
        if (field.is_reference()) collect_form_fields(walk, field);
    }
    return items;
}

}  // namespace folioscope

// Text replacement inside the attribute values of comment authors.
#include "patch/attribute_replace.hpp"

#include <array>
#include <utility>

#include "core/xml.hpp"
#include "patch/write_limits.hpp"
#include "patch/xml_text.hpp"

namespace quorvane::patch {
namespace {

struct AuthorAttribute {
    std::string_view element;    // local name
    std::string_view attribute;  // local name
};

constexpr std::array<AuthorAttribute, 3> kAuthorAttributes{{
    {"cmAuthor", "name"},
    {"person", "displayName"},
    {"comment", "author"},
}};

// An empty result means the element carries no author attribute, and the caller skips it. Names
// are compared without their prefix, so "w:comment" and "comment" are treated alike.
std::string_view author_attribute_of(std::string_view element) {
    for (const AuthorAttribute& entry : kAuthorAttributes)
        if (entry.element == element) return entry.attribute;
    return {};
}

// The part text with the author attributes replaced, and the count; a part
// that does not parse is left alone.
std::pair<std::string, std::size_t> replace_attributes(std::string_view text, const TextSearch& search) {
    std::string out;
    // Offset of the first input byte not yet in `out`. Bytes between two changed values are copied
    // in one piece, so untouched markup keeps its exact form.
    std::size_t copied = 0;
    std::size_t total = 0;
    xml::Tokenizer tokens(text, {.trim_text = false, .check_end_names = false});
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == xml::EventKind::EndOfInput) break;
        if (event->kind != xml::EventKind::StartTag) continue;
        const std::string_view attribute = author_attribute_of(event->local_name());
        if (attribute.empty()) continue;
        for (const xml::Attribute& candidate : event->attributes()) {
            if (candidate.local_name() != attribute) continue;
            // The search sees the decoded value: a `from` of "A & B" matches an attribute written
            // "A &amp;amp; B". The result is escaped again below. A search error here leaves the
            // value as it was.
            auto replaced = apply_text_replace(unescape_xml(candidate.raw_value), search);
            if (replaced && replaced->count > 0) {
                // `raw_value` is a view into `text`, so the pointer difference is the value's
                // offset in the part. This breaks if the tokenizer is ever given a copy.
                const auto at = static_cast<std::size_t>(candidate.raw_value.data() - text.data());
                out.append(text.substr(copied, at - copied));
                out += escape_xml(replaced->text);
                // Projected size of the finished part: what is built so far plus the input after
                // this value. With a 100-byte part, a 5-byte value at offset 40 and an 8-byte
                // replacement, that is 48 + 100 - 40 - 5 = 103.
                check_part_growth(out.size() + text.size() - at - candidate.raw_value.size());
                copied = at + candidate.raw_value.size();
                total += replaced->count;
            }
            // The first attribute with the matching local name settles the element, whether or not
            // it changed.
            break;
        }
    }
    // The empty string here stands for "unchanged", not for an empty part, so callers must test
    // the count before using the text.
    if (total == 0) return {{}, 0};
    out.append(text.substr(copied));
    return {std::move(out), total};
}

}  // namespace

bool replace_in_author_attributes(PartMap& parts, const std::vector<std::string>& names, const TextSearch& search,
                                  PatchReport& report) {
    bool changed = false;
    for (const std::string& name : names) {
        auto found = parts.find(name);
        if (found == parts.end()) continue;
        auto [text, count] = replace_attributes(utf8_lossy(as_text(found->second)), search);
        // Skipping here keeps an unchanged part's bytes as they are and leaves it out of the
        // report.
        if (count == 0) continue;
        store_text(parts, found->second, text);
        report.parts_modified += 1;
        report.replacements_applied += count;
        changed = true;
    }
    return changed;
}

}  // namespace quorvane::patch

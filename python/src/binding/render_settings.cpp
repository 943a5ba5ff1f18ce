/*
 * Reads the rendering keywords from a dict into RenderSettings. Each key is looked up on its own,
 * and a missing one keeps its default; the first bad value stops the parse with an error. Keys
 * that are not looked up are ignored here.
 */
#include "binding/render_settings.hpp"

#include <array>

#include "binding/conversions.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::py {

namespace {

// Looks `key` up; a missing key gives null without an error.
Converted<PyObject*> lookup(PyObject* keywords, const char* key) {
    PyObject* name = PyUnicode_FromString(key);
    if (name == nullptr) return pending_error();
    // The value is a borrowed reference, valid while the dict keeps it. Null means either a
    // missing key or a failed lookup, which the error check separates.
    PyObject* value = PyDict_GetItemWithError(keywords, name);
    Py_DECREF(name);
    if (value == nullptr && PyErr_Occurred()) return pending_error();
    return value;
}

}  // namespace

// An explicit None is not a missing key: bool_value refuses it with a TypeError.
Converted<bool> get_bool_setting(PyObject* keywords, const char* key, bool fallback) {
    auto value = lookup(keywords, key);
    if (!value) return std::unexpected(value.error());
    if (*value == nullptr) return fallback;
    return bool_value(*value);
}

Converted<std::optional<std::string>> get_style_setting(PyObject* keywords) {
    auto value = lookup(keywords, "markdown_style");
    if (!value) return std::unexpected(value.error());
    if (*value == nullptr || *value == Py_None) return std::optional<std::string>{};
    auto text = text_value(*value);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// Null keywords give the defaults.
Converted<RenderSettings> parse_render_settings(PyObject* keywords) {
    RenderSettings settings;
    if (keywords == nullptr) return settings;
    struct BoolKey {
        const char* key;
        bool RenderOptions::*field;
    };
    static constexpr std::array<BoolKey, 5> kOptionKeys{{
        {"include_document_properties", &RenderOptions::include_document_properties},
        {"use_first_row_as_header", &RenderOptions::use_first_row_as_header},
        {"include_headers_footers", &RenderOptions::include_headers_footers},
        {"include_formulas", &RenderOptions::include_formulas},
        {"include_frontmatter", &RenderOptions::include_frontmatter},
    }};
    for (const BoolKey& entry : kOptionKeys) {
        // The field's current value is the fallback, so the defaults live in RenderSettings alone.
        auto value = get_bool_setting(keywords, entry.key, settings.options.*entry.field);
        if (!value) return std::unexpected(value.error());
        settings.options.*entry.field = *value;
    }
    auto force_extract = get_bool_setting(keywords, "force_extract", settings.force_extract);
    if (!force_extract) return std::unexpected(force_extract.error());
    settings.force_extract = *force_extract;
    auto style_text = get_style_setting(keywords);
    if (!style_text) return std::unexpected(style_text.error());
    // A missing key or None selects the compact style, whatever default the options held before.
    auto style = markdown_style_from_text(style_text->value_or("compact"));
    if (!style) return library_error_to_value_error("markdown_style must be one of: compact, human");
    settings.options.style = *style;
    return settings;
}

// Only ASCII letters are lowered, so "LLM-Compact" matches Compact. An unknown name gives nullopt,
// which the parser turns into an error.
std::optional<MarkdownStyle> markdown_style_from_text(std::string_view text) {
    std::string lowered(trim(text));
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lowered == "compact" || lowered == "llm_compact" || lowered == "llm-compact") {
        return MarkdownStyle::Compact;
    }
    if (lowered == "human") return MarkdownStyle::Human;
    return std::nullopt;
}

}  // namespace quorvane::py

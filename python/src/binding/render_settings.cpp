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
    PyObject* value = PyDict_GetItemWithError(keywords, name);
    Py_DECREF(name);
    if (value == nullptr && PyErr_Occurred()) return pending_error();
    return value;
}

}  // namespace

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

Converted<RenderSettings> parse_render_settings(PyObject* keywords) {
    RenderSettings settings;
    if (keywords == nullptr) return settings;
    struct BoolKey {
        const char* key;
        bool RenderSettings::*field;
    };
    static constexpr std::array<BoolKey, 6> kBoolKeys{{
        {"include_document_properties", &RenderSettings::include_document_properties},
        {"use_first_row_as_header", &RenderSettings::use_first_row_as_header},
        {"include_headers_footers", &RenderSettings::include_headers_footers},
        {"include_formulas", &RenderSettings::include_formulas},
        {"include_frontmatter", &RenderSettings::include_frontmatter},
        {"force_extract", &RenderSettings::force_extract},
    }};
    for (const BoolKey& entry : kBoolKeys) {
        auto value = get_bool_setting(keywords, entry.key, settings.*entry.field);
        if (!value) return std::unexpected(value.error());
        settings.*entry.field = *value;
    }
    auto style = get_style_setting(keywords);
    if (!style) return std::unexpected(style.error());
    settings.markdown_style = std::move(*style);
    return settings;
}

std::optional<MarkdownStyle> markdown_style_from_text(std::string_view text) {
    std::string lowered(trim_unicode_white_space(text));
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lowered == "compact" || lowered == "llm_compact" || lowered == "llm-compact") {
        return MarkdownStyle::Compact;
    }
    if (lowered == "human") return MarkdownStyle::Human;
    return std::nullopt;
}

Converted<RenderOptions> parse_markdown_style(const RenderSettings& settings) {
    auto style = markdown_style_from_text(settings.markdown_style.value_or("compact"));
    if (!style) return library_error_to_value_error("markdown_style must be one of: compact, human");
    RenderOptions options;
    options.include_document_properties = settings.include_document_properties;
    options.include_headers_footers = settings.include_headers_footers;
    options.include_formulas = settings.include_formulas;
    options.include_frontmatter = settings.include_frontmatter;
    options.use_first_row_as_header = settings.use_first_row_as_header;
    options.style = *style;
    return options;
}

}  // namespace quorvane::py

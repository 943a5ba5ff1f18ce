#pragma once
// Reading the `**render_settings` keywords of the Markdown functions.
#include <Python.h>

#include <optional>
#include <string>

#include "binding/call_error.hpp"
#include "convert/document_conversions.hpp"

namespace quorvane::py {

struct RenderSettings {
    bool include_document_properties = false;
    bool use_first_row_as_header = true;
    bool include_headers_footers = true;
    bool include_formulas = true;
    bool include_frontmatter = true;
    bool force_extract = false;
    std::optional<std::string> markdown_style;
};

Converted<bool> get_bool_setting(PyObject* keywords, const char* key, bool fallback);
Converted<std::optional<std::string>> get_style_setting(PyObject* keywords);

// `keywords` may be null (no extra keywords): the defaults.
Converted<RenderSettings> parse_render_settings(PyObject* keywords);

// Pure: the style text decides Compact or Human; anything else is the
// ValueError "markdown_style must be one of: compact, human".
std::optional<MarkdownStyle> markdown_style_from_text(std::string_view text);
Converted<RenderOptions> parse_markdown_style(const RenderSettings& settings);

}  // namespace quorvane::py

#pragma once
// Reading the `**render_settings` keywords of the Markdown functions.
#include <Python.h>

#include <optional>
#include <string>

#include "binding/call_error.hpp"
#include "convert/document_conversions.hpp"

namespace quorvane::py {

// What the keywords ask for: the rendering switches, built here once and
// passed down as they are, and whether a PDF is extracted even when its
// checks would decline it.
struct RenderSettings {
    RenderOptions options;
    bool force_extract = false;
};

Converted<bool> get_bool_setting(PyObject* keywords, const char* key, bool fallback);
Converted<std::optional<std::string>> get_style_setting(PyObject* keywords);

// `keywords` may be null (no extra keywords): the defaults. The style text
// decides Compact or Human; anything else is the ValueError
// "markdown_style must be one of: compact, human".
Converted<RenderSettings> parse_render_settings(PyObject* keywords);

// Pure: the style a style text names, if any.
std::optional<MarkdownStyle> markdown_style_from_text(std::string_view text);

}  // namespace quorvane::py

#pragma once
// One conversion call's output (Markdown, IR JSON, tables JSON, Docling JSON)
// is held to limits::output_bytes, counted on the text actually written,
// escaping included. Writers check the size of their output after each cell
// or block they append and stop once it is past the budget; the call then
// fails with output_too_large_text, so a small document that repeats one long
// text many times cannot run memory out.
#include <cstdint>
#include <string>

#include "core/limits.hpp"

namespace quorvane {

inline bool over_output_budget(std::uint64_t written) { return written > limits::output_bytes; }

// "output too large: N bytes (the limit is L bytes)"
std::string output_too_large_text(std::uint64_t written);

}  // namespace quorvane

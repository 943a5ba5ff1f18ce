#pragma once
// Small readers of PDF values shared by the font operations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_resources.hpp"
#include "reader/reader.hpp"

namespace folioscope::fonts_detail {

// The 16-bit value of a number held directly (not through a reference): an
// Integer gives its low 16 bits (-1 gives 65535), a Real is clamped to
// 0..65535 and truncated toward zero (NaN gives 0). Anything else: none.
std::optional<std::uint16_t> direct_value16(const Object& object);

// The same, also for a number reached through a reference.
std::optional<std::uint16_t> value16(const Object& object);

// True for a number (Integer or Real) held directly.
bool is_direct_number(const Object& object);

// A name held directly (a reference to a name does not count).
std::optional<std::string> direct_name(const Object& object);

// The fonts in ascending byte order of their names (the input's order among
// equal names is kept).
std::vector<const FontResources::value_type*> in_name_order(const FontResources& fonts);

// True for the names "Identity-H" and "Identity-V", held directly.
bool is_identity_encoding(const Object& encoding);

// A stream's content through its filters, or its stored bytes when the
// filters cannot be applied.
std::optional<std::string> decoded_or_stored(const Document& document, const Object& stream);

// A stream's content through its filters; a stream stored without filters
// gives its stored bytes.
std::optional<std::string> decoded(const Document& document, const Object& stream);

}  // namespace folioscope::fonts_detail

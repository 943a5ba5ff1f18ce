/*
 * Reads plain C++ values out of PDF objects and reports an unsuitable object as an empty optional
 * or false, not as an error. The direct readers turn a reference away first and then share the
 * general path: direct_value16 ends in value16, and is_identity_encoding rests on direct_name. The
 * two stream readers differ in what they do once decoding fails.
 */
#include "pdf_values.hpp"

#include <algorithm>
#include <cmath>

namespace folioscope::fonts_detail {

std::optional<std::uint16_t> value16(const Object& object) {
  // Integers wrap while Reals saturate: Integer 70000 gives 4464, Real 70000.0 gives 65535.
  if (object.is_integer()) {
    if (auto value = object.as_integer()) return static_cast<std::uint16_t>(*value);
    return std::nullopt;
  }
  if (object.kind() != ObjectKind::Real) return std::nullopt;
  const auto value = object.as_number();
  // NaN must be caught here: clamp would pass it through, and converting it to an integer is
  // undefined.
  if (!value || std::isnan(*value)) return std::uint16_t{0};
  return static_cast<std::uint16_t>(std::clamp(*value, 0.0, 65535.0));
}

std::optional<std::uint16_t> direct_value16(const Object& object) {
  if (object.is_reference()) return std::nullopt;
  return value16(object);
}

bool is_direct_number(const Object& object) { return !object.is_reference() && object.is_number(); }

std::optional<std::string> direct_name(const Object& object) {
  if (object.is_reference()) return std::nullopt;
  return object.as_name();
}

// The pointers refer to entries of `fonts`, so the result is usable only while that container
// lives and keeps them.
std::vector<const FontResources::value_type*> in_name_order(const FontResources& fonts) {
  std::vector<const FontResources::value_type*> ordered;
  ordered.reserve(fonts.size());
  for (const auto& entry : fonts) ordered.push_back(&entry);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return ordered;
}

bool is_identity_encoding(const Object& encoding) {
  const auto name = direct_name(encoding);
  return name && (*name == "Identity-H" || *name == "Identity-V");
}

std::optional<std::string> decoded_or_stored(const Document& document, const Object& stream) {
  if (!stream.is_stream()) return std::nullopt;
  if (auto content = document.decoded_stream_data(stream)) return std::move(*content);
  if (auto stored = document.stored_stream_data(stream)) return std::move(*stored);
  return std::nullopt;
}

std::optional<std::string> decoded(const Document& document, const Object& stream) {
  if (!stream.is_stream()) return std::nullopt;
  if (auto content = document.decoded_stream_data(stream)) return std::move(*content);
  return std::nullopt;
}

}  // namespace folioscope::fonts_detail

#include "pdf/fonts/differences.hpp"

#include <algorithm>

#include "core/utf8.hpp"
#include "pdf/cmap/glyph_names.hpp"
#include "pdf_values.hpp"

namespace folioscope {

namespace {

bool is_gid_glyph_name(std::string_view name) {
  return name.size() > 3 && name.starts_with("gid") &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Calls visit(code, glyph name) for each name of a Differences array, with
// the code it stands for.
template <typename Visit>
void for_each_difference(const Object& differences, Visit&& visit) {
  std::uint8_t code = 0;
  const std::size_t size = differences.size();
  for (std::size_t i = 0; i < size; ++i) {
    const Object element = differences.at(i);
    if (element.is_reference()) continue;
    if (element.is_integer()) {
      code = static_cast<std::uint8_t>(*element.as_integer());
    } else if (auto name = element.as_name()) {
      visit(code, quorvane::utf8_lossy(*name));
      // A name uses up its code even when it resolves to nothing.
      code = static_cast<std::uint8_t>(code + 1);
    }
  }
}

}  // namespace

std::optional<std::pair<DifferencesMap, std::uint32_t>> parse_differences(const Document&, const Object& encoding) {
  const Object differences = encoding.get("Differences");
  if (!differences.is_array()) return std::nullopt;
  DifferencesMap map;
  std::uint32_t gid_names = 0;
  for_each_difference(differences, [&](std::uint8_t code, const std::string& name) {
    if (is_gid_glyph_name(name)) ++gid_names;
    if (auto character = glyph_name_to_unicode(name)) map.set(code, *character);
  });
  return std::pair{map, gid_names};
}

std::bitset<256> differences_named_codes(const Object& encoding) {
  std::bitset<256> named;
  const Object differences = encoding.get("Differences");
  if (differences.is_array()) for_each_difference(differences, [&](std::uint8_t code, const std::string&) { named.set(code); });
  return named;
}

FontDifferences build_differences_map(const Document& document, const FontResources& fonts) {
  FontDifferences result;
  for (const auto* entry : fonts_detail::in_name_order(fonts)) {
    const Object encoding = entry->second.get("Encoding");
    if (!encoding.is_dictionary()) continue;
    auto parsed = parse_differences(document, encoding);
    if (!parsed) continue;
    if (parsed->second > 0) result.has_gid_glyph_names = true;
    if (!parsed->first.empty()) result.maps.insert_or_assign(quorvane::utf8_lossy(entry->first), parsed->first);
  }
  return result;
}

}  // namespace folioscope

#include "fonts/differences.hpp"

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "cmap/glyph_names.hpp"
#include "pdf_values.hpp"
#include "encodings/tex_text_layouts.hpp"

namespace folioscope {

namespace {

bool is_gid_glyph_name(std::string_view name) {
  return name.starts_with("gid") && quorvane::is_ascii_digits(name.substr(3));
}

constexpr std::size_t longest_coded_name = 4;  // "a" and three digits

// The code of a name "a" followed by a decimal code up to 255 ("a65"), as
// TeX's bitmap-font drivers name the glyphs of Type 3 fonts.
std::optional<std::uint8_t> coded_glyph_name(std::string_view name) {
  if (name.size() < 2 || name.size() > longest_coded_name || name[0] != 'a') return std::nullopt;
  std::uint32_t code = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (code > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(code);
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

// The codes that the coded names of a Differences array stand for.
std::bitset<256> coded_name_codes(const Object& differences) {
  std::bitset<256> codes;
  for_each_difference(differences, [&](std::uint8_t, const std::string& name) {
    if (auto coded = coded_glyph_name(name)) codes.set(*coded);
  });
  return codes;
}

}  // namespace

bool reads_as_own_latin1(std::uint8_t code) { return (code >= 0x20 && code <= 0x7E) || code >= 0xA0; }

bool DifferencesMap::append_text(std::uint8_t code, std::string& out) const {
  if (!present_[code]) return false;
  for (const auto& [longer_code, text] : longer_texts_) {
    if (longer_code != code) continue;
    out.append(text);
    return true;
  }
  quorvane::append_utf8(out, characters_[code]);
  return true;
}

void DifferencesMap::set(std::uint8_t code, std::string_view text) {
  if (text.empty()) return;
  std::size_t pos = 0;
  set(code, quorvane::next_code_point(text, pos));
  if (pos < text.size()) longer_texts_.emplace_back(code, std::string(text));
}

void DifferencesMap::forget_longer_text(std::uint8_t code) {
  std::erase_if(longer_texts_, [code](const auto& entry) { return entry.first == code; });
}

std::optional<std::pair<DifferencesMap, std::uint32_t>> parse_differences(const Document&, const Object& encoding,
                                                                          bool coded_names) {
  const Object differences = encoding.get("Differences");
  if (!differences.is_array()) return std::nullopt;
  const TexLayout layout = coded_names ? tex_layout_of(coded_name_codes(differences)) : TexLayout::Unknown;
  DifferencesMap map;
  std::uint32_t gid_names = 0;
  for_each_difference(differences, [&](std::uint8_t code, const std::string& name) {
    if (is_gid_glyph_name(name)) ++gid_names;
    const std::optional<std::uint8_t> coded = coded_names ? coded_glyph_name(name) : std::nullopt;
    if (coded) {
      // Never the Dingbats glyph of the name: the layout's character or nothing.
      if (auto character = tex_code_character(layout, *coded)) {
        map.set(code, *character);
      } else {
        map.set_textless(code);
      }
    } else if (auto text = glyph_name_to_text(name)) {
      map.set(code, *text);
    } else if (reads_as_own_latin1(code)) {
      // A glyph named by nothing the glyph list or the "uni" forms know
      // (reporting tools write "/224" for the glyph of code 224) is the
      // character of its code, as other readers take it.
      if (coded_names) {
        map.set(code, static_cast<char32_t>(code));
      } else {
        map.set_own_code(code);
      }
    }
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
    const bool type3 = entry->second.get("Subtype").is_name("Type3");
    auto parsed = parse_differences(document, encoding, type3);
    if (!parsed) continue;
    if (parsed->second > 0) result.has_gid_glyph_names = true;
    if (parsed->first.empty() && !parsed->first.has_own_codes()) continue;
    result.maps.insert_or_assign(quorvane::utf8_lossy(entry->first), parsed->first);
  }
  return result;
}

}  // namespace folioscope

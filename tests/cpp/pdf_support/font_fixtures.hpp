#pragma once
// Helpers of the font tests: one-page documents whose page has the given Font
// resources, the fixture fonts, and maps flattened for comparison.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/to_unicode_map.hpp"
#include "fonts/font_resources.hpp"
#include "reader/reader.hpp"
#include "pdf_support/pdf_builder.hpp"

namespace folioscope::testing {

inline std::string read_fixture_font(const std::string& name) {
  std::ifstream in(std::string(QV_FIXTURES_DIR) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A one-page document; `fonts` is the body of the page's Font dictionary
// ("/F1 5 0 R ..."), the objects come from `pdf`.
inline Document load_with_fonts(PdfBuilder& pdf, const std::string& fonts) {
  const int content = pdf.add_stream("", "");
  pdf.add_page_tree({PdfBuilder::page(content, "/Font << " + fonts + " >>")});
  auto document = Document::load(pdf.build());
  if (!document) throw std::runtime_error("fixture PDF does not load: " + document.error().message);
  return std::move(*document);
}

inline FontResources page_fonts(const Document& document, std::uint32_t page = 1) {
  return document.page_fonts(*document.page(page));
}

// The font object of a one-font document.
inline Object only_font(const Document& document) { return page_fonts(document).at(0).second; }

inline std::map<std::uint16_t, std::string> chars_of(const ToUnicodeMap& map) {
  std::map<std::uint16_t, std::string> chars;
  map.chars.for_each([&](std::uint16_t code, std::string_view text) { chars[code] = std::string(text); });
  return chars;
}

// Every code 0..65535 that the map resolves, with its text.
inline std::map<std::uint16_t, std::string> resolved_codes(const ToUnicodeMap& map) {
  std::map<std::uint16_t, std::string> out;
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (auto text = lookup_unicode(map, static_cast<std::uint16_t>(code))) out[static_cast<std::uint16_t>(code)] = text->to_string();
  }
  return out;
}

// The binary CMap files of the source tree.
inline BcmapsDir source_bcmaps() { return BcmapFolder{QV_SOURCE_BCMAPS_DIR, {}}; }

// A ToUnicode map of single codes.
inline ToUnicodeMap tounicode_of(std::initializer_list<std::pair<std::uint16_t, std::string>> entries,
                                 std::uint8_t code_width = 2) {
  ToUnicodeMap map;
  map.code_width = code_width;
  for (const auto& [code, text] : entries) map.chars.set(code, text);
  return map;
}

// A ToUnicode CMap stream's text with the given single-code entries
// ("<0041> <0041>" lines).
inline std::string tounicode_cmap_text(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  text += std::to_string(entries.size()) + " beginbfchar\n";
  for (const auto& [code, unicode] : entries) text += "<" + code + "> <" + unicode + ">\n";
  text += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  return text;
}

}  // namespace folioscope::testing

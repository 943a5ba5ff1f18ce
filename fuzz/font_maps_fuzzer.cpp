// The font maps on hostile input. An input starting with "P" is an embedded
// font program: its bytes go to the program reader, the glyph maps and the
// readers of Type 1 and CFF built-in encodings. Any
// other input is a font dictionary (the text before "\n%%STREAM\n") and the
// data of one stream object 2 0 R that the dictionary may name (a program, a
// ToUnicode or Encoding CMap, a CIDToGIDMap, ...), placed in a one-page
// document whose page also draws a form using the same font; the widths,
// Differences and decoders of the page and the form are built from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fonts/builtin_encoding.hpp"
#include "fonts/differences.hpp"
#include "fonts/font_decoders.hpp"
#include "fonts/font_style.hpp"
#include "fonts/font_widths.hpp"
#include "fonts/program_maps.hpp"
#include "reader/reader.hpp"

namespace {

using folioscope::Document;

void check(bool condition) {
  if (!condition) std::abort();
}

void run_program(std::string_view bytes) {
  if (auto program = folioscope::FontProgram::parse(bytes)) {
    if (auto glyphs = folioscope::truetype_gid_unicode_map(*program)) check(glyphs->size() > 0);
  }
  if (auto map = folioscope::font_program_glyph_map(bytes)) check(map->code_width == 1 && !map->chars.empty());
  if (auto map = folioscope::cid_unicode_via_truetype(bytes)) check(map->code_width == 2 && !map->chars.empty());
  folioscope::type1_builtin_encoding(bytes);
  folioscope::cff_builtin_encoding(bytes);
}

std::string object(int number, std::string_view body) {
  return std::to_string(number) + " 0 obj\n" + std::string(body) + "\nendobj\n";
}

// Objects: 1 the font, 2 the stream, 3 a form drawing with the font (and
// itself), 4 the page content, 5 the page, 6 the page tree, 7 the catalog.
std::string document_bytes(std::string_view font, std::string_view stream) {
  const std::string bodies[] = {
      std::string(font),
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + std::string(stream) + "\nendstream",
      "<< /Subtype /Form /Length 0 /Resources << /Font << /G1 1 0 R >> /XObject << /Me 3 0 R >> >> >>\nstream\n\nendstream",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /Type /Page /Parent 6 0 R /Contents 4 0 R /Resources << /Font << /F1 1 0 R /F2 1 0 R >> "
      "/XObject << /X 3 0 R >> >> >>",
      "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
      "<< /Type /Catalog /Pages 6 0 R >>",
  };
  std::string out = "%PDF-1.7\n";
  std::string xref = "xref\n0 8\n0000000000 65535 f \n";
  char line[24];
  for (int i = 0; i < 7; ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", out.size());
    xref += line;
    out += object(i + 1, bodies[i]);
  }
  const std::size_t start = out.size();
  return out + xref + "trailer\n<< /Size 8 /Root 7 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

void run_document(std::string_view font, std::string_view stream) {
  auto document = Document::load(document_bytes(font, stream));
  if (!document) return;
  const auto page = document->page(1);
  if (!page) return;
  const folioscope::BcmapsDir bcmaps = folioscope::BcmapFolder{QV_SOURCE_BCMAPS_DIR, {}};
  const folioscope::FontResources fonts = document->page_fonts(*page);
  for (const auto& [name, widths] : folioscope::build_font_width_map(*document, fonts)) {
    check(widths.widths.size() <= 65536);
  }
  folioscope::build_differences_map(*document, fonts);
  folioscope::FontDecoderTable table;
  folioscope::build_page_font_decoders(fonts, *document, table, bcmaps);
  folioscope::VisitedObjects visited;
  for (const auto& resources : document->page_resource_chain(*page)) {
    folioscope::collect_form_font_decoders(resources, *document, table, visited, bcmaps);
  }
  for (const auto& [name, dictionary] : fonts) {
    folioscope::cid_font_key(*document, dictionary);
    if (auto decoder = folioscope::build_font_decoder(stream, dictionary, *document, bcmaps)) {
      check(!decoder->third || decoder->second);
    }
    if (auto base = dictionary.get("BaseFont").as_name()) {
      folioscope::is_bold_font_name(*base);
      folioscope::is_italic_font_name(*base);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("P")) {
    run_program(input.substr(1));
    return 0;
  }
  constexpr std::string_view separator = "\n%%STREAM\n";
  const std::size_t split = input.find(separator);
  if (split == std::string_view::npos) {
    run_document(input, "");
  } else {
    run_document(input.substr(0, split), input.substr(split + separator.size()));
  }
  return 0;
}

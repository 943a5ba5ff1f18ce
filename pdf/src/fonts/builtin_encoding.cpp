/*
 * Finds the font program embedded in a descriptor and turns its own encoding into a table from
 * code to code point. builtin_encoding_program picks the stream and sets the compact flag;
 * program_builtin_encoding takes the program's bytes with that flag and sends them to the CFF or
 * the Type 1 reader. The Type 1 reader cuts out the clear text, finds the key and scans tokens
 * from there, while the CFF reader gets glyph names by code. A table left without a single
 * character counts as no encoding.
 */
#include "fonts/builtin_encoding.hpp"

#include <charconv>
#include <cstdint>

#include "cmap/glyph_names.hpp"
#include "fonts/embedded_font_maps.hpp"
#include "fonts/font_program.hpp"

namespace folioscope {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// PostScript tokens of the clear text, one at a time: names keep their "/",
// brackets and braces are tokens of their own, comments are skipped.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // An empty view means the text has ended; a real token has at least one character, since the
  // first is consumed before the loop. "/A/B" splits into "/A" and "/B", because a slash ends the
  // token before it.
  std::string_view next() {
    skip_white_and_comments();
    if (at_ == text_.size()) return {};
    const std::size_t start = at_;
    const char first = text_[at_++];
    if (first != '/' && is_delimiter(first)) return text_.substr(start, 1);
    while (at_ < text_.size() && !is_white(text_[at_]) && !is_delimiter(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  void skip_white_and_comments() {
    while (at_ < text_.size()) {
      if (is_white(text_[at_])) {
        ++at_;
      } else if (text_[at_] == '%') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The part of a Type 1 program before "eexec", within the cap. A program
// stored with the segment header of a PFB file is read past that header.
std::string_view clear_text_part(std::string_view program) {
  // 0x80 0x01 opens a six-byte PFB segment header: marker, type and a four-byte length, which is
  // not used here.
  if (program.size() >= 6 && static_cast<unsigned char>(program[0]) == 0x80 && program[1] == 0x01) {
    program.remove_prefix(6);
  }
  // The cut comes before the search, so "eexec" is looked for only within the cap; if it is not
  // found, the text runs to the cap or the program's end.
  program = program.substr(0, type1_clear_text_cap);
  if (const std::size_t eexec = program.find("eexec"); eexec != std::string_view::npos) {
    program = program.substr(0, eexec);
  }
  return program;
}

// Where the text after the key "/Encoding" starts; npos when there is none.
std::size_t after_encoding_key(std::string_view text) {
  constexpr std::string_view key = "/Encoding";
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    const std::size_t end = at + key.size();
    // A longer name such as "/EncodingVector" must not count as the key.
    if (end == text.size() || is_white(text[end]) || is_delimiter(text[end])) return end;
  }
  return std::string_view::npos;
}

std::optional<std::uint8_t> code_of(std::string_view token) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be a decimal number of at most 255: "65" gives 65, while "256", "-1",
  // "8#101" and an empty token give none.
  if (error != std::errc() || end != token.data() + token.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

void set_glyph(BuiltinEncoding& encoding, std::uint8_t code, std::string_view glyph_name) {
  // A name that does not resolve still overwrites the code, so it clears a character set by an
  // earlier entry.
  const auto character = glyph_name_to_unicode(glyph_name);
  encoding.code_points[code] = character.value_or(undefined_code_point);
}

bool has_entries(const BuiltinEncoding& encoding) {
  for (char32_t code_point : encoding.code_points) {
    if (code_point != undefined_code_point) return true;
  }
  return false;
}

BuiltinEncoding empty_encoding() {
  BuiltinEncoding encoding;
  encoding.code_points.fill(undefined_code_point);
  return encoding;
}

// The "dup <code> /<glyph> put" entries up to the "def" that ends the
// array's definition. A later entry for a code replaces an earlier one.
BuiltinEncoding read_encoding_entries(Tokens& tokens) {
  BuiltinEncoding encoding = empty_encoding();
  for (std::string_view token = tokens.next(); !token.empty() && token != "def"; token = tokens.next()) {
    if (token != "dup") continue;
    const std::string_view code_token = tokens.next();
    const std::string_view name_token = tokens.next();
    // The three tokens after "dup" are read before any is checked. If the text runs out among
    // them, the empty token fails this test and then ends the loop.
    if (tokens.next() != "put") continue;
    const auto code = code_of(code_token);
    if (!code || name_token.size() < 2 || name_token[0] != '/') continue;
    set_glyph(encoding, *code, name_token.substr(1));
  }
  return encoding;
}

}  // namespace

std::optional<BuiltinEncoding> type1_builtin_encoding(std::string_view program) {
  const std::string_view text = clear_text_part(program);
  const std::size_t start = after_encoding_key(text);
  if (start == std::string_view::npos) return std::nullopt;
  Tokens tokens(text.substr(start));
  // Reading ahead on a copy leaves `tokens` at the start for the entries below.
  Tokens lookahead = tokens;
  if (lookahead.next() == "StandardEncoding") {
    BuiltinEncoding standard;
    standard.code_points = standard_encoding_table(StandardEncoding::Standard);
    standard.is_standard = true;
    return standard;
  }
  BuiltinEncoding encoding = read_encoding_entries(tokens);
  if (!has_entries(encoding)) return std::nullopt;
  return encoding;
}

std::optional<BuiltinEncoding> cff_builtin_encoding(std::string_view program) {
  const auto names = cff_encoding_glyph_names(program);
  if (!names) return std::nullopt;
  BuiltinEncoding encoding = empty_encoding();
  encoding.is_standard = names->is_standard;
  for (std::size_t code = 0; code < names->names.size(); ++code) {
    // An empty name leaves its code undefined.
    if (!names->names[code].empty()) set_glyph(encoding, static_cast<std::uint8_t>(code), names->names[code]);
  }
  if (!has_entries(encoding)) return std::nullopt;
  return encoding;
}

std::optional<BuiltinEncodingProgram> builtin_encoding_program(const Object& descriptor) {
  if (!descriptor.is_dictionary()) return std::nullopt;
  if (auto program = font_program_ref(descriptor)) {
    // Another kind of program here ends the search; "FontFile" is not tried after it.
    if (program->is_stream() && program->get("Subtype").is_name("Type1C")) return BuiltinEncodingProgram{*program, true};
    return std::nullopt;
  }
  Object type1 = descriptor.get("FontFile");
  if (type1.is_reference() && type1.is_stream()) return BuiltinEncodingProgram{type1, false};
  return std::nullopt;
}

std::optional<BuiltinEncoding> program_builtin_encoding(std::string_view program, bool compact) {
  return compact ? cff_builtin_encoding(program) : type1_builtin_encoding(program);
}

}  // namespace folioscope

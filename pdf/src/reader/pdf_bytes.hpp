#pragma once
// Byte helpers of the raw-byte tests on PDF input. Only TAB, LF, FF, CR and
// space count as blanks here; vertical tab and NUL do not.
#include <array>
#include <cstdint>
#include <string_view>

namespace folioscope {

// The three classes of bytes of the PDF syntax outside strings: here NUL is
// white space too, as the object syntax has it.
enum class PdfCharClass : std::uint8_t { Regular, Whitespace, Delimiter };

inline constexpr std::array<PdfCharClass, 256> kPdfCharClasses = [] {
    std::array<PdfCharClass, 256> classes{};
    for (unsigned char c : std::string_view(" \n\r\t\f\0", 6)) classes[c] = PdfCharClass::Whitespace;
    for (unsigned char c : std::string_view("()<>[]{}/%")) classes[c] = PdfCharClass::Delimiter;
    return classes;
}();

inline PdfCharClass pdf_char_class(char c) { return kPdfCharClasses[static_cast<unsigned char>(c)]; }
inline bool is_pdf_whitespace(char c) { return pdf_char_class(c) == PdfCharClass::Whitespace; }
inline bool is_pdf_regular(char c) { return pdf_char_class(c) == PdfCharClass::Regular; }

inline bool is_pdf_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Drops a leading UTF-8 byte-order mark.
inline std::string_view without_bom(std::string_view bytes) {
    return bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
}

inline std::string_view skip_blanks(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && is_pdf_blank(bytes[i])) ++i;
    return bytes.substr(i);
}

inline std::string_view trim_trailing_blanks(std::string_view bytes) {
    std::size_t n = bytes.size();
    while (n > 0 && is_pdf_blank(bytes[n - 1])) --n;
    return bytes.substr(0, n);
}

}  // namespace folioscope

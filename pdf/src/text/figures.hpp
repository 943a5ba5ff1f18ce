#pragma once
// The figure test: digits with the signs a figure is printed with ("2,000",
// "-4", "3.5%", "(35,8)", "$4,700.00"). Which signs count depends on what a
// caller reads (a cell of amounts, a word of a column, a line of a listing),
// so each caller names its set here; a caller that needs another set adds it
// here under its own name.
#include <cstddef>
#include <string_view>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"

namespace folioscope {

// The signs a figure may carry besides its digits, and whether it needs a
// digit at all (a column of figures may hold a lone "-" for none).
struct FigureSigns {
    std::u32string_view signs;
    bool digit_required = true;
};

// Separators and sign: "1,234.5", "-4".
inline constexpr FigureSigns kSeparatorSigns{U"+,-."};
// ...and a per cent sign: "3.5%".
inline constexpr FigureSigns kPercentSigns{U"+,-.%"};
// Separators, minus and per cent, or those signs alone ("-", "%").
inline constexpr FigureSigns kUnsignedSignsAlone{U",-.%", false};
// ...and the brackets of a negative amount: "(35,8)".
inline constexpr FigureSigns kBracketSigns{U"+,-.%()"};
// ...and spaces between the groups of an amount: "1 234 (5)".
inline constexpr FigureSigns kSpacedBracketSigns{U"+,-.%() "};
// ...and the dollar: "$4,700.00".
inline constexpr FigureSigns kAmountSigns{U"+,-.%()$"};
// ...and spaces: "$ 1 234".
inline constexpr FigureSigns kSpacedAmountSigns{U"+,-.%()$ "};
// ...and the euro, pound and yen signs (no spaces).
inline constexpr FigureSigns kCurrencySigns{U"+,-.%()$\u20AC\u00A3\u00A5"};
// ...and the en dash of a range ("1990\u20131995").
inline constexpr FigureSigns kCurrencyAndRangeSigns{U"+,-.%()$\u20AC\u00A3\u00A5\u2013"};

// A digit or one of the signs.
inline bool is_figure_char(char32_t c, FigureSigns signs) {
    return quorvane::is_ascii_digit(c) || signs.signs.find(c) != std::u32string_view::npos;
}

// True when `text` holds nothing but digits and the signs, and a digit
// unless the set needs none (the text as given: a caller that allows white
// space at the ends trims first).
inline bool is_figure(std::string_view text, FigureSigns signs) {
    bool digit = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = quorvane::next_code_point(text, pos);
        if (quorvane::is_ascii_digit(c)) {
            digit = true;
        } else if (signs.signs.find(c) == std::u32string_view::npos) {
            return false;
        }
    }
    return digit || (!signs.digit_required && !text.empty());
}

// The share of the characters of `text` that are digits or signs (0 for the
// empty text).
inline float figure_share(std::string_view text, FigureSigns signs) {
    std::size_t total = 0;
    std::size_t figures = 0;
    for (std::size_t pos = 0; pos < text.size(); ++total) {
        if (is_figure_char(quorvane::next_code_point(text, pos), signs)) ++figures;
    }
    return total == 0 ? 0.0f : static_cast<float>(figures) / static_cast<float>(total);
}

}  // namespace folioscope

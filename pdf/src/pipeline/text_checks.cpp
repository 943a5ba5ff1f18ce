// The quality judgements the analysis makes on extracted text and Markdown.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/utf8.hpp"
#include "layout/text_measures.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_markdown_mark(char32_t c) { return c == U'#' || c == U'*' || c == U'-' || c == U'|'; }

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The checks below read whole Markdown documents, mostly ASCII: an ASCII byte
// is its own code point, and among ASCII only letters and digits are
// alphanumeric, so neither needs the decoder or the Unicode tables.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    return next_code_point(text, pos);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return is_ascii_letter(static_cast<unsigned char>(c)) || (c >= U'0' && c <= U'9');
    return is_alphanumeric_char(c);
}

// A leader repeats one of these between a title and its page number.
bool is_leader_char(char32_t c) {
    return c == U'.' || c == U'_' || c == 0x00B7 /* middle dot */ || c == 0x2022 /* bullet */ ||
           c == 0x2024 /* one dot leader */ || c == 0x2025 /* two dot leader */ || c == 0x2026 /* ellipsis */ ||
           c == 0x2219 /* bullet operator */ || c == 0x22C5 /* dot operator */;
}

// This many leader characters in a row make a leader.
constexpr std::size_t kLeaderRun = 3;

// Operators and brackets a formula sets between its terms.
bool is_formula_sign(char32_t c) {
    static constexpr std::string_view kSigns = "()[]{}<>=+*/^|~!&;";
    if (c < 0x80) return kSigns.find(static_cast<char>(c)) != std::string_view::npos;
    return c == 0x00B7;  // middle dot
}

// Mathematical operators, arrows and the Latin-1 operators: symbols that a
// wrongly decoded font does not make of ordinary text.
bool is_math_symbol(char32_t c) {
    if (c < 0x80) return false;
    static constexpr char32_t kLatinOperators[] = {0x00AC, 0x00B1, 0x00D7, 0x00F7};  // not, plus-minus, times, divide
    for (const char32_t op : kLatinOperators) {
        if (c == op) return true;
    }
    return (c >= 0x2190 && c <= 0x22FF) ||  // arrows, mathematical operators
           (c >= 0x2308 && c <= 0x230B) ||  // ceiling and floor
           (c >= 0x27C0 && c <= 0x27FF) ||  // mathematical symbols A, supplemental arrows A
           (c >= 0x2900 && c <= 0x2AFF);    // supplemental arrows B, mathematical symbols B, operators
}

// A text that shows this many mathematical symbols is formula text.
constexpr std::size_t kFormulaSymbols = 3;
// So is one whose brackets pair up: at least this many pairs, with at most
// one bracket left unpaired for this many pairs (a block of a program may
// open on one page and close on the next). Codes read through the wrong map
// give brackets as often as the letters they stand for, which seldom pair.
constexpr std::size_t kMinBracketPairs = 4;
constexpr std::size_t kPairsPerUnpaired = 4;

// 0-2 for "(", "[", "{", 3-5 for ")", "]", "}", and kNoBracket otherwise.
constexpr std::size_t kNoBracket = 6;
std::size_t bracket_slot(char32_t c) {
    static constexpr std::u32string_view kBrackets = U"([{)]}";
    const auto at = kBrackets.find(c);
    return at == std::u32string_view::npos ? kNoBracket : at;
}

// What the counts ask of an ASCII character, looked up once for each byte of
// the mostly ASCII Markdown instead of asked of the predicates above.
enum AsciiTrait : std::uint8_t {
    kLetter = 1,
    kWhiteSpace = 2,
    kLeader = 4,
    kMarkdownMark = 8,
    kAlphanumeric = 16,
    kFormulaSign = 32,
    kBracket = 64,
};

std::array<std::uint8_t, 0x80> ascii_traits_table() {
    std::array<std::uint8_t, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c) {
        std::uint8_t traits = 0;
        if (is_ascii_letter(static_cast<unsigned char>(c))) traits |= kLetter;
        if (is_white_space_char(c)) traits |= kWhiteSpace;
        if (is_leader_char(c)) traits |= kLeader;
        if (is_markdown_mark(c)) traits |= kMarkdownMark;
        if (is_alphanumeric(c)) traits |= kAlphanumeric;
        if (is_formula_sign(c)) traits |= kFormulaSign;
        if (bracket_slot(c) != kNoBracket) traits |= kBracket;
        table[c] = traits;
    }
    return table;
}

const std::array<std::uint8_t, 0x80>& ascii_traits() {
    static const std::array<std::uint8_t, 0x80> table = ascii_traits_table();
    return table;
}

// An ASCII character that is neither white space nor a leader: what tally
// counts of it (no ASCII character is C1, Latin-1 or a mathematical symbol).
void tally_plain_ascii(TextCounts& counts, unsigned char c, std::uint8_t traits, bool program) {
    ++counts.visible;
    if ((traits & kMarkdownMark) != 0) return;
    if (program && (traits & kAlphanumeric) == 0) return;
    ++counts.counted;
    if ((traits & kAlphanumeric) != 0) ++counts.alphanumeric;
    if ((traits & kFormulaSign) == 0) return;
    ++counts.formula_signs;
    if ((traits & kBracket) != 0) counts.count_bracket(c, 1);
}

}  // namespace

void TextCounts::count_bracket(char32_t c, int sign) {
    const std::size_t slot = bracket_slot(c);
    if (slot == kNoBracket) return;
    std::size_t& count = brackets[slot];
    count = sign > 0 ? count + 1 : count - 1;
}

bool TextCounts::brackets_pair_up() const {
    std::size_t pairs = 0;
    std::size_t unpaired = 0;
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const std::size_t opens = brackets[kind];
        const std::size_t closes = brackets[kind + 3];
        pairs += std::min(opens, closes);
        unpaired += std::max(opens, closes) - std::min(opens, closes);
    }
    return pairs >= kMinBracketPairs && unpaired * kPairsPerUnpaired <= pairs;
}

// Adds one visible character (sign 1) or takes it back (sign -1).
void TextCounts::tally(char32_t c, bool program, int sign) {
    const auto step = [sign](std::size_t& count) { count = sign > 0 ? count + 1 : count - 1; };
    step(visible);
    if (c >= 0x80 && c <= 0x9F) step(c1);
    if (c >= 0xA0 && c <= 0xFF) step(latin1);
    if (is_markdown_mark(c)) return;
    if (is_math_symbol(c)) {
        step(math_symbols);
        return;
    }
    if (is_drawing_char(c)) return;  // rules and bars drawn as text: neither letters nor signs
    if (program && c < 0x80 && !is_alphanumeric(c)) return;
    step(counted);
    if (is_alphanumeric(c)) step(alphanumeric);
    if (!is_formula_sign(c)) return;
    step(formula_signs);
    count_bracket(c, sign);
}

void TextCounts::add(std::string_view text, bool program) {
    const std::array<std::uint8_t, 0x80>& traits_of = ascii_traits();
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            const std::uint8_t traits = traits_of[byte];
            if ((traits & (kWhiteSpace | kLeader)) == 0) {
                ++pos;
                if ((traits & kLetter) != 0) ++ascii_letters;
                leader_run_ = 0;
                tally_plain_ascii(*this, byte, traits, program);
                continue;
            }
        }
        const char32_t c = next_scalar(text, pos);
        if (c < 0x80 && is_ascii_letter(static_cast<unsigned char>(c))) ++ascii_letters;
        if (is_white_space_char(c)) continue;
        if (!is_leader_char(c)) {
            leader_run_ = 0;
            tally(c, program, 1);
            continue;
        }
        leader_run_ = c == leader_ && program == leader_program_ ? leader_run_ + 1 : 1;
        leader_ = c;
        leader_program_ = program;
        // The first characters of a run count until the run is long enough
        // to be a leader; then they are taken back.
        if (leader_run_ < kLeaderRun) {
            tally(c, program, 1);
        } else if (leader_run_ == kLeaderRun) {
            for (std::size_t i = 1; i < kLeaderRun; ++i) tally(c, program, -1);
        }
    }
}

TextCounts& TextCounts::operator+=(const TextCounts& other) {
    counted += other.counted;
    alphanumeric += other.alphanumeric;
    formula_signs += other.formula_signs;
    math_symbols += other.math_symbols;
    visible += other.visible;
    c1 += other.c1;
    latin1 += other.latin1;
    ascii_letters += other.ascii_letters;
    for (std::size_t slot = 0; slot < brackets.size(); ++slot) brackets[slot] += other.brackets[slot];
    leader_run_ = 0;
    return *this;
}

bool TextCounts::garbage() const {
    const bool formula = math_symbols >= kFormulaSymbols || brackets_pair_up();
    const std::size_t signs_of_formulas = formula ? formula_signs : 0;
    const std::size_t judged = counted - signs_of_formulas;
    return judged >= 50 && 2 * alphanumeric < judged;
}

bool TextCounts::misdecoded() const {
    if (visible < 5) return false;
    if (20 * c1 >= visible) return true;
    return 5 * latin1 >= 2 * visible && 3 * ascii_letters < visible;
}

bool looks_like_garbage(std::string_view text) {
    TextCounts counts;
    counts.add(text);
    return counts.garbage();
}

bool is_misdecoded_text(std::string_view text) {
    TextCounts counts;
    counts.add(text);
    return counts.misdecoded();
}

void EncodingSigns::add(std::string_view markdown) {
    // Only a character past ASCII can be U+FFFD: the ASCII runs are passed
    // over a word at a time.
    for (std::size_t pos = quorvane::first_non_ascii(markdown, 0); pos < markdown.size() && !replacement;
         pos = quorvane::first_non_ascii(markdown, pos)) {
        if (next_code_point(markdown, pos) == kReplacement) replacement = true;
    }
    // A "$" at either end of the text stands beside no letter: in the
    // document the text is framed by line breaks (or begins or ends it).
    for (std::size_t i = markdown.find('$'); i != std::string_view::npos; i = markdown.find('$', i + 1)) {
        ++dollars;
        if (i == 0 || i + 1 >= markdown.size()) continue;
        if (is_ascii_letter(static_cast<unsigned char>(markdown[i - 1])) &&
            is_ascii_letter(static_cast<unsigned char>(markdown[i + 1]))) {
            ++between_letters;
        }
    }
}

bool EncodingSigns::shown() const {
    if (replacement) return true;
    const std::size_t pieces = dollars + 1;
    if (pieces < 11) return false;
    return between_letters >= 21 || 2 * between_letters > pieces;
}

bool shows_encoding_issues(std::string_view markdown) {
    EncodingSigns signs;
    signs.add(markdown);
    return signs.shown();
}

bool shows_encoding_issues(std::span<const PageMarkdown> pages) {
    EncodingSigns signs;
    for (const PageMarkdown& page : pages) signs.add(page.markdown);
    return signs.shown();
}

TextCounts markdown_text_counts(std::span<const PageMarkdown> pages, const MarkdownOptions& options) {
    TextCounts counts;
    for (const PageMarkdown& page : pages) {
        if (options.page_markers && page.page != 0) counts.add(page_marker_line(page.page));
        counts.add(page.markdown);
    }
    return counts;
}

namespace {

// Of the visible characters counted so far, a leader run still open may take
// back the ones it counted before it was long enough; no others are taken back.
constexpr std::size_t kTakenBackAtMost = kLeaderRun - 1;

// The Markdown is read in pieces of about this many bytes between two looks
// at the count.
constexpr std::size_t kVisiblePiece = 1024;

// Adds `text` piece by piece, each cut before an ASCII byte (so that no
// character is cut); true as soon as the count is sure to end above `limit`.
bool add_until_above(TextCounts& counts, std::string_view text, std::size_t limit) {
    while (!text.empty()) {
        std::size_t cut = std::min(text.size(), kVisiblePiece);
        while (cut < text.size() && static_cast<unsigned char>(text[cut]) >= 0x80) ++cut;
        counts.add(text.substr(0, cut));
        text.remove_prefix(cut);
        if (counts.visible > limit && counts.visible - limit > kTakenBackAtMost) return true;
    }
    return false;
}

}  // namespace

bool markdown_visible_above(std::span<const PageMarkdown> pages, const MarkdownOptions& options, std::size_t limit) {
    TextCounts counts;
    for (const PageMarkdown& page : pages) {
        if (options.page_markers && page.page != 0 && add_until_above(counts, page_marker_line(page.page), limit)) {
            return true;
        }
        if (add_until_above(counts, page.markdown, limit)) return true;
    }
    return counts.visible > limit;
}

}  // namespace folioscope

// The byte-level operator scan of page content. It looks at every byte once,
// front to back, without tokenising. A text or font operator reads its
// operand "backwards" (the string, array or name that ends just before it);
// the positions that reading needs (the "(" matching a ")", the nearest "<"
// or "[") are tracked while scanning, so no operator ever walks back over more
// than the blanks and digits that touch it and, for a font name, at most the
// longest name's bytes; hostile content stays linear in its length.
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/hex_digit.hpp"
#include "load/page_stats.hpp"

namespace folioscope {
namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// Bounds on the tracking memory: past them the oldest entries are dropped
// (an operand that needs one is then not taken); no sound content comes near.
constexpr std::size_t max_open_parens = std::size_t{1} << 20;
constexpr std::size_t max_covered_ranges = std::size_t{1} << 16;
// Font names: PDF names are at most 127 bytes, and a page selects a handful of
// fonts. Longer runs are not names, and a set that is full takes no more, so
// hostile content cannot multiply its size in copied names.
constexpr std::size_t max_font_name_bytes = 127;
constexpr std::size_t max_font_names = 4096;

constexpr std::array<bool, 256> make_blanks() {
    std::array<bool, 256> blanks{};
    for (unsigned char c : {'\t', '\n', '\f', '\r', ' '}) blanks[c] = true;
    return blanks;
}
constexpr std::array<bool, 256> blanks = make_blanks();

constexpr bool is_blank(char c) { return blanks[static_cast<unsigned char>(c)]; }

constexpr bool is_path_operator(char c) {
    return c == 'B' || c == 'F' || c == 'S' || c == 'c' || c == 'h' || c == 'l' || c == 'm' || c == 's' || c == 'f';
}

constexpr bool is_size_byte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Bytes that end the walk from a font name back to its "/".
constexpr bool is_name_stop(char c) { return is_blank(c) || c == '(' || c == ')' || c == '/'; }

constexpr bool may_follow_tf(char c) { return is_blank(c) || c == '(' || c == '/' || c == '<' || c == '['; }

// What a byte may do in the scan: start an operator, or change what the
// operand readers track. Bytes with neither role are passed over at once.
constexpr std::uint8_t starts_operator = 1;
constexpr std::uint8_t tracked = 2;

constexpr std::array<std::uint8_t, 256> make_byte_roles() {
    std::array<std::uint8_t, 256> roles{};
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        if (is_path_operator(b) || b == 'r' || b == 'T') roles[c] |= starts_operator;
        if (b == '(' || b == ')' || b == '<' || b == '[') roles[c] |= tracked;
    }
    return roles;
}
constexpr std::array<std::uint8_t, 256> byte_roles = make_byte_roles();

// The bytes of a sixteen-byte block that have a role, as the bits of a mask
// (bit k for the block's byte k).
unsigned role_mask_portable(const unsigned char* block) {
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) mask |= (byte_roles[block[k]] != 0 ? 1u : 0u) << k;
    return mask;
}

#if defined(__x86_64__)
// The same mask from two table lookups per byte, done for the sixteen bytes
// at once by the byte shuffle of SSSE3. Every byte with a role is below 0x80,
// so a byte has one exactly when the bit of its high nibble (0 to 7) is set in
// the entry of its low nibble.
struct NibbleTables {
    std::array<std::uint8_t, 16> by_low{};
    std::array<std::uint8_t, 16> by_high{};
};

constexpr NibbleTables make_nibble_tables() {
    NibbleTables tables;
    for (int c = 0; c < 0x80; ++c) {
        if (byte_roles[c] != 0) tables.by_low[c & 0x0F] |= static_cast<std::uint8_t>(1u << (c >> 4));
    }
    for (int high = 0; high < 8; ++high) tables.by_high[high] = static_cast<std::uint8_t>(1u << high);
    return tables;
}
constexpr NibbleTables nibble_tables = make_nibble_tables();

constexpr bool no_role_at_or_above_0x80() {
    for (int c = 0x80; c < 0x100; ++c) {
        if (byte_roles[c] != 0) return false;
    }
    return true;
}
static_assert(no_role_at_or_above_0x80(), "the nibble tables cover bytes below 0x80 only");

__attribute__((target("ssse3"))) unsigned role_mask_ssse3(const unsigned char* block) {
    const __m128i by_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibble_tables.by_low.data()));
    const __m128i by_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibble_tables.by_high.data()));
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i low = _mm_and_si128(bytes, low_nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble);
    const __m128i hits = _mm_and_si128(_mm_shuffle_epi8(by_low, low), _mm_shuffle_epi8(by_high, high));
    const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hits, _mm_setzero_si128())));
    return ~plain & 0xFFFFu;
}

bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

unsigned role_mask(const unsigned char* block, bool simd) {
    return simd ? role_mask_ssse3(block) : role_mask_portable(block);
}
#else
bool has_ssse3() { return false; }

unsigned role_mask(const unsigned char* block, bool) { return role_mask_portable(block); }
#endif

// Calls `visit` with the position of every byte that has a role, front to
// back. Most bytes have none: each block of sixteen is looked at once, and
// only its bytes with a role are visited.
template <typename Visit>
void visit_bytes_with_role(const unsigned char* bytes, std::size_t size, Visit visit) {
    const bool simd = has_ssse3();
    std::size_t base = 0;
    for (; base + 16 <= size; base += 16) {
        for (unsigned mask = role_mask(bytes + base, simd); mask != 0; mask &= mask - 1)
            visit(base + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    for (; base < size; ++base) {
        if (byte_roles[bytes[base]] != 0) visit(base);
    }
}

void add_saturating(std::uint32_t& total, std::uint32_t more) {
    total = more > std::numeric_limits<std::uint32_t>::max() - total ? std::numeric_limits<std::uint32_t>::max()
                                                                     : total + more;
}

// Hexadecimal digits decoded two at a time (blanks dropped before pairing);
// a pair with another byte is skipped, and a byte that waits for its partner
// is kept so that decoding can go on later from where it stopped.
struct HexPairs {
    int pending = -1;

    void feed(char c, CharacterSet& chars) {
        if (is_blank(c)) return;
        if (pending < 0) {
            pending = static_cast<unsigned char>(c);
            return;
        }
        const int high = quorvane::hex_digit_value(static_cast<char>(pending));
        const int low = quorvane::hex_digit_value(c);
        pending = -1;
        if (high < 0 || low < 0) return;
        const int value = high * 16 + low;
        if (value != 0x00 && value != 0x09 && value != 0x0A && value != 0x20) chars.set(static_cast<std::size_t>(value));
    }
};

class ContentScanner {
public:
    ContentScanner(std::string_view content, CharacterSet& chars, FontNameSet& font_names)
        : s_(content), chars_(chars), font_names_(font_names) {}

    ContentScanCounts run() {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s_.data());
        visit_bytes_with_role(bytes, s_.size(), [&](std::size_t i) {
            const std::uint8_t role = byte_roles[bytes[i]];
            if (role & starts_operator) count_operator_at(i);
            if (role & tracked) track(i);
        });
        return counts_;
    }

private:
    bool blank_or_edge_before(std::size_t i) const { return i == 0 || is_blank(s_[i - 1]); }
    bool blank_or_end_at(std::size_t i) const { return i >= s_.size() || is_blank(s_[i]); }
    bool escaped(std::size_t i) const { return i > 0 && s_[i - 1] == '\\'; }

    void count_operator_at(std::size_t i) {
        const char c = s_[i];
        const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
        if (is_path_operator(c)) {
            if (blank_or_edge_before(i) && blank_or_end_at(i + 1)) {
                add_saturating(counts_.path_ops, 1);
            } else if (c == 'f' && next == '*' && blank_or_edge_before(i) && blank_or_end_at(i + 2)) {
                add_saturating(counts_.path_ops, 1);
            }
        } else if (c == 'r' && next == 'e') {
            if (blank_or_edge_before(i) && blank_or_end_at(i + 2)) add_saturating(counts_.path_ops, 1);
        } else if (c == 'T' && (next == 'J' || next == 'j')) {
            if (blank_or_end_at(i + 2)) {
                add_saturating(counts_.text_ops, 1);
                take_text_operand(i);
            }
        } else if (c == 'T' && next == 'f') {
            if (i + 2 >= s_.size() || may_follow_tf(s_[i + 2])) {
                add_saturating(counts_.font_ops, 1);
                take_font_name(i);
            }
        }
    }

    // The position of the last byte before `i` that is not blank, or none.
    std::size_t last_non_blank_before(std::size_t i) const {
        while (i > 0 && is_blank(s_[i - 1])) --i;
        return i == 0 ? none : i - 1;
    }

    void take_text_operand(std::size_t t) {
        const std::size_t end = last_non_blank_before(t);
        if (end == none || end == 0) return;
        switch (s_[end]) {
            case ')':
                if (end == last_close_ && last_close_match_ != none) add_literal(last_close_match_, end);
                break;
            case '>':
                if (last_lt_ != none) add_hex(last_lt_, end);
                break;
            case ']':
                if (last_bracket_ != none) add_array(last_bracket_, end);
                break;
            default: break;
        }
    }

    void add_byte(char c) {
        if (!is_blank(c)) chars_.set(static_cast<unsigned char>(c));
    }

    // The bytes strictly between the parentheses at `open` and `close`. The
    // literal ranges taken so far are nested in or apart from this one (they
    // are matched parenthesis pairs), so the ones inside are skipped: their
    // bytes are already in the set.
    void add_literal(std::size_t open, std::size_t close) {
        std::size_t inner_end = close;
        while (!covered_.empty() && covered_.back().first > open) {
            const auto [start, stop] = covered_.back();
            covered_.pop_back();
            for (std::size_t j = stop; j < inner_end; ++j) add_byte(s_[j]);
            inner_end = start;
        }
        for (std::size_t j = open + 1; j < inner_end; ++j) add_byte(s_[j]);
        if (covered_.size() >= max_covered_ranges) covered_.erase(covered_.begin(), covered_.begin() + max_covered_ranges / 2);
        covered_.emplace_back(open + 1, close);
    }

    // The hexadecimal string between `open` ("<") and `close` (">"). Strings
    // read from the same "<" only grow, so decoding goes on where it stopped.
    void add_hex(std::size_t open, std::size_t close) {
        if (hex_open_ != open) {
            hex_open_ = open;
            hex_next_ = open + 1;
            hex_ = {};
        }
        for (; hex_next_ < close; ++hex_next_) hex_.feed(s_[hex_next_], chars_);
    }

    // The array between `open` ("[") and `close` ("]"): its hexadecimal and
    // literal strings; numbers and blanks are passed over. Arrays read from
    // the same "[" only grow, so parsing goes on where it stopped.
    void add_array(std::size_t open, std::size_t close) {
        if (array_open_ != open) {
            array_open_ = open;
            array_next_ = open + 1;
            array_mode_ = ArrayMode::Between;
            array_hex_ = {};
            array_depth_ = 0;
        }
        for (; array_next_ < close; ++array_next_) feed_array_byte(array_next_);
    }

    void feed_array_byte(std::size_t j) {
        const char c = s_[j];
        switch (array_mode_) {
            case ArrayMode::Between:
                if (c == '<') {
                    array_mode_ = ArrayMode::Hex;
                    array_hex_ = {};
                } else if (c == '(') {
                    array_mode_ = ArrayMode::Literal;
                    array_depth_ = 1;
                }
                break;
            case ArrayMode::Hex:
                if (c == '>') {
                    array_mode_ = ArrayMode::Between;
                } else {
                    array_hex_.feed(c, chars_);
                }
                break;
            case ArrayMode::Literal:
                if (c == '(' && !escaped(j)) {
                    ++array_depth_;
                } else if (c == ')' && !escaped(j) && --array_depth_ == 0) {
                    array_mode_ = ArrayMode::Between;
                    break;
                }
                add_byte(c);
                break;
        }
    }

    // "/Name size Tf": skip the blanks, the size operand and the blanks before
    // the operator, then take the name run that a "/" starts.
    void take_font_name(std::size_t t) {
        std::size_t x = t;
        while (x > 0 && is_blank(s_[x - 1])) --x;
        while (x > 0 && is_size_byte(s_[x - 1])) --x;
        while (x > 0 && is_blank(s_[x - 1])) --x;
        if (x == 0) return;
        const std::size_t last = x - 1;
        if (is_name_stop(s_[last])) return;
        // The run of non-stop bytes holding `last` starts after the nearest
        // stop byte; it is a name when that byte is "/". A run longer than a
        // name is no name, so the walk back goes no further than that.
        const std::size_t floor = last >= max_font_name_bytes ? last - max_font_name_bytes : 0;
        std::size_t start = last;
        while (start > floor && !is_name_stop(s_[start - 1])) --start;
        const std::size_t length = last - start + 1;
        if (start == 0 || s_[start - 1] != '/' || length > max_font_name_bytes) return;
        // Looked up before inserting: the set's emplace allocates its node
        // first, and most Tf operators repeat a name already held.
        std::string name(s_.substr(start, length));
        if (font_names_.size() < max_font_names && !font_names_.contains(name)) font_names_.insert(std::move(name));
    }

    // Updates what the operand readers need after looking at byte `i`.
    void track(std::size_t i) {
        const char c = s_[i];
        if (c == '(' && !escaped(i)) {
            if (open_parens_.size() >= max_open_parens) {
                open_parens_.erase(open_parens_.begin(), open_parens_.begin() + max_open_parens / 2);
            }
            open_parens_.push_back(i);
        } else if (c == ')' && !escaped(i)) {
            last_close_ = i;
            last_close_match_ = none;
            if (!open_parens_.empty()) {
                last_close_match_ = open_parens_.back();
                open_parens_.pop_back();
            }
        } else if (c == '<') {
            last_lt_ = i;
        } else if (c == '[') {
            last_bracket_ = i;
        }
    }

    enum class ArrayMode : std::uint8_t { Between, Hex, Literal };

    std::string_view s_;
    CharacterSet& chars_;
    FontNameSet& font_names_;
    ContentScanCounts counts_;

    std::vector<std::size_t> open_parens_;
    std::size_t last_close_ = none;
    std::size_t last_close_match_ = none;
    std::vector<std::pair<std::size_t, std::size_t>> covered_;  // literal interiors taken: [first, second)

    std::size_t last_lt_ = none;
    std::size_t hex_open_ = none;
    std::size_t hex_next_ = 0;
    HexPairs hex_;

    std::size_t last_bracket_ = none;
    std::size_t array_open_ = none;
    std::size_t array_next_ = 0;
    ArrayMode array_mode_ = ArrayMode::Between;
    HexPairs array_hex_;
    std::size_t array_depth_ = 0;

};

}  // namespace

ContentScanCounts& ContentScanCounts::operator+=(const ContentScanCounts& other) {
    add_saturating(text_ops, other.text_ops);
    add_saturating(image_count, other.image_count);
    add_saturating(path_ops, other.path_ops);
    add_saturating(font_ops, other.font_ops);
    return *this;
}

ContentScanCounts scan_content_operators(std::string_view content, CharacterSet& chars, FontNameSet& font_names) {
    return ContentScanner(content, chars, font_names).run();
}

}  // namespace folioscope

// The byte-level operator scan of page content. It looks at every byte once,
// front to back, without tokenising. A text or font operator reads its
// operand "backwards" (the string, array or name that ends just before it);
// the positions that reading needs (the "(" matching a ")", the nearest "<"
// or "[") are tracked while scanning, so no operator ever walks back over more
// than the blanks and digits that touch it and, for a font name, at most the
// longest name's bytes; hostile content stays linear in its length.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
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
// Blocks of sixteen bytes whose role masks are made in one go.
constexpr std::size_t blocks_per_run = 64;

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

// What a byte may do in the scan: start a path operator ("re" included) or a
// text or font operator ("T"), or change what the operand readers track.
// Bytes with no role are passed over at once.
enum ByteRole : std::uint8_t {
    no_role,
    starts_path_operator,
    starts_text_operator,
    opens_literal,
    closes_literal,
    opens_hex_or_dictionary,
    opens_array,
};

constexpr std::array<std::uint8_t, 256> make_byte_roles() {
    std::array<std::uint8_t, 256> roles{};
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        if (is_path_operator(b) || b == 'r') roles[c] = starts_path_operator;
        if (b == 'T') roles[c] = starts_text_operator;
        if (b == '(') roles[c] = opens_literal;
        if (b == ')') roles[c] = closes_literal;
        if (b == '<') roles[c] = opens_hex_or_dictionary;
        if (b == '[') roles[c] = opens_array;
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

__attribute__((target("ssse3"))) void role_masks_ssse3(const unsigned char* blocks, std::size_t count,
                                                       std::uint16_t* masks) {
    const __m128i by_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibble_tables.by_low.data()));
    const __m128i by_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibble_tables.by_high.data()));
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    for (std::size_t k = 0; k < count; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * k));
        const __m128i low = _mm_and_si128(bytes, low_nibble);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble);
        const __m128i hits = _mm_and_si128(_mm_shuffle_epi8(by_low, low), _mm_shuffle_epi8(by_high, high));
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hits, _mm_setzero_si128())));
        masks[k] = static_cast<std::uint16_t>(~plain);
    }
}

bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

#else
bool has_ssse3() { return false; }
#endif

// The role masks of `count` blocks of sixteen bytes, side by side from
// `blocks` on, into `masks`.
void role_masks(const unsigned char* blocks, std::size_t count, std::uint16_t* masks, bool simd) {
#if defined(__x86_64__)
    if (simd) {
        role_masks_ssse3(blocks, count, masks);
        return;
    }
#endif
    (void)simd;
    for (std::size_t k = 0; k < count; ++k) masks[k] = static_cast<std::uint16_t>(role_mask_portable(blocks + 16 * k));
}

// The roles of the last bytes of a content, fewer than a block's sixteen, as
// a mask: they are looked at as a block padded with bytes that have none.
unsigned tail_role_mask(const unsigned char* bytes, std::size_t count, bool simd) {
    std::array<unsigned char, 16> block{};
    std::copy(bytes, bytes + count, block.begin());
    std::uint16_t mask = 0;
    role_masks(block.data(), 1, &mask, simd);
    return mask;
}

void add_saturating(std::uint32_t& total, std::uint32_t more) {
    total = more > std::numeric_limits<std::uint32_t>::max() - total ? std::numeric_limits<std::uint32_t>::max()
                                                                     : total + more;
}

// Byte values as four 64-bit words: adding one is a shift and an or, with no
// range check, in the loops that take every byte of a string operand.
class ByteWords {
public:
    constexpr void add(unsigned char c) { words_[c >> 6] |= std::uint64_t{1} << (c & 63); }
    constexpr void add(char c) { add(static_cast<unsigned char>(c)); }

    void add_all(std::string_view bytes) {
        for (char c : bytes) add(c);
    }

    // The values held here and not in `dropped`, added to `set`.
    void merge_into(CharacterSet& set, const ByteWords& dropped) const {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            std::uint64_t kept = words_[w] & ~dropped.words_[w];
            for (; kept != 0; kept &= kept - 1) set.set(w * 64 + static_cast<std::size_t>(__builtin_ctzll(kept)));
        }
    }

private:
    std::array<std::uint64_t, 4> words_{};
};

constexpr ByteWords make_words(std::initializer_list<unsigned char> values) {
    ByteWords words;
    for (unsigned char c : values) words.add(c);
    return words;
}

// Blanks are not shown bytes of a literal string; decoded hexadecimal values
// leave out NUL, tab, line feed and space.
constexpr ByteWords literal_bytes_dropped = make_words({'\t', '\n', '\f', '\r', ' '});
constexpr ByteWords hex_values_dropped = make_words({0x00, 0x09, 0x0A, 0x20});

constexpr std::array<bool, 256> make_array_string_starts() {
    std::array<bool, 256> starts{};
    starts['<'] = true;
    starts['('] = true;
    return starts;
}
// The bytes that start a string inside an array.
constexpr std::array<bool, 256> starts_array_string = make_array_string_starts();

// What a byte is to the hexadecimal decoding: a digit's value (0 to 15), a
// blank, the ">" that may end the string, or any other byte.
constexpr std::uint8_t hex_blank = 16;
constexpr std::uint8_t hex_close = 17;
constexpr std::uint8_t hex_other = 18;

constexpr std::uint8_t hex_kind(int c) {
    const int value = quorvane::hex_digit_value(static_cast<char>(c));
    if (value >= 0) return static_cast<std::uint8_t>(value);
    if (blanks[static_cast<std::size_t>(c)]) return hex_blank;
    return c == '>' ? hex_close : hex_other;
}

constexpr std::array<std::uint8_t, 256> make_hex_kinds() {
    std::array<std::uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c) kinds[static_cast<std::size_t>(c)] = hex_kind(c);
    return kinds;
}
constexpr std::array<std::uint8_t, 256> hex_kinds = make_hex_kinds();

// Hexadecimal digits decoded two at a time (blanks dropped before pairing);
// a pair with another byte is skipped, and a byte that waits for its partner
// is kept so that decoding can go on later from where it stopped.
struct HexPairs {
    int pending = -1;  // the kind of the waiting byte

    // Decodes `bytes`, or when `up_to_close` only those before the first ">";
    // returns how many were read (a ">" that stops decoding is not counted).
    // Two digits side by side, the common case, are taken together.
    std::size_t feed(std::string_view bytes, ByteWords& values, bool up_to_close) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::size_t j = 0;
        while (j < n) {
            if (pending < 0) {
                for (; j + 1 < n; j += 2) {
                    const int high = hex_kinds[b[j]];
                    const int low = hex_kinds[b[j + 1]];
                    if ((high | low) >= 16) break;
                    values.add(static_cast<unsigned char>(high * 16 + low));
                }
                if (j == n) return n;
            }
            const int kind = hex_kinds[b[j]];
            if (kind == hex_close && up_to_close) return j;
            ++j;
            if (kind == hex_blank) continue;
            if (pending < 0) {
                pending = kind;
                continue;
            }
            if (pending < 16 && kind < 16) values.add(static_cast<unsigned char>(pending * 16 + kind));
            pending = -1;
        }
        return n;
    }
};

class ContentScanner {
public:
    ContentScanner(std::string_view content, CharacterSet& chars, FontNameSet& font_names)
        : s_(content), chars_(chars), font_names_(font_names) {}

    ContentScanCounts run() {
        // Most bytes have no role: each block of sixteen is looked at once,
        // and only its bytes with a role are visited, front to back. The
        // masks are made for a run of blocks at a time.
        const auto* bytes = reinterpret_cast<const unsigned char*>(s_.data());
        const bool simd = has_ssse3();
        std::array<std::uint16_t, blocks_per_run> masks{};
        std::size_t base = 0;
        while (s_.size() - base >= 16) {
            const std::size_t blocks = std::min(blocks_per_run, (s_.size() - base) / 16);
            role_masks(bytes + base, blocks, masks.data(), simd);
            for (std::size_t k = 0; k < blocks; ++k) visit_block(base + 16 * k, masks[k]);
            base += 16 * blocks;
        }
        if (base < s_.size()) visit_block(base, tail_role_mask(bytes + base, s_.size() - base, simd));
        literal_bytes_.merge_into(chars_, literal_bytes_dropped);
        hex_values_.merge_into(chars_, hex_values_dropped);
        return counts_;
    }

private:
    void visit_block(std::size_t base, unsigned mask) {
        for (; mask != 0; mask &= mask - 1) visit(base + static_cast<std::size_t>(__builtin_ctz(mask)));
    }

    void visit(std::size_t i) {
        switch (byte_roles[static_cast<unsigned char>(s_[i])]) {
            case starts_path_operator:
                if (blank_or_edge_before(i)) count_path_operator(i);
                break;
            case starts_text_operator: count_text_operator(i); break;
            case opens_literal:
                if (!escaped(i)) open_literal(i);
                break;
            case closes_literal:
                if (!escaped(i)) close_literal(i);
                break;
            case opens_hex_or_dictionary: last_lt_ = i; break;
            case opens_array: last_bracket_ = i; break;
            default: break;
        }
    }

    bool blank_or_edge_before(std::size_t i) const { return i == 0 || is_blank(s_[i - 1]); }
    bool blank_or_end_at(std::size_t i) const { return i >= s_.size() || is_blank(s_[i]); }
    bool escaped(std::size_t i) const { return i > 0 && s_[i - 1] == '\\'; }

    char byte_after(std::size_t i) const { return i + 1 < s_.size() ? s_[i + 1] : '\0'; }

    // A path operator at `i`, which a blank or the content's start comes
    // before: one letter, "f*" or "re", then a blank or the end.
    void count_path_operator(std::size_t i) {
        const char c = s_[i];
        const char next = byte_after(i);
        const bool counted = c == 'r' ? next == 'e' && blank_or_end_at(i + 2)
                                      : blank_or_end_at(i + 1) || (c == 'f' && next == '*' && blank_or_end_at(i + 2));
        if (counted) add_saturating(counts_.path_ops, 1);
    }

    // "TJ" or "Tj" then a blank or the end, or "Tf" then a byte that may
    // follow it, at `i`.
    void count_text_operator(std::size_t i) {
        const char next = byte_after(i);
        if (next == 'J' || next == 'j') {
            if (blank_or_end_at(i + 2)) {
                add_saturating(counts_.text_ops, 1);
                take_text_operand(i);
            }
        } else if (next == 'f') {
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

    // The operand readers are kept out of line: the visit of every byte with
    // a role stays small enough to be compiled into the block loop.
    [[gnu::noinline]] void take_text_operand(std::size_t t) {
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

    // The bytes strictly between the parentheses at `open` and `close`. The
    // literal ranges taken so far are nested in or apart from this one (they
    // are matched parenthesis pairs), so the ones inside are skipped: their
    // bytes are already in the set.
    void add_literal(std::size_t open, std::size_t close) {
        std::size_t inner_end = close;
        while (!covered_.empty() && covered_.back().first > open) {
            const auto [start, stop] = covered_.back();
            covered_.pop_back();
            literal_bytes_.add_all(s_.substr(stop, inner_end - stop));
            inner_end = start;
        }
        literal_bytes_.add_all(s_.substr(open + 1, inner_end - (open + 1)));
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
        if (hex_next_ >= close) return;
        hex_.feed(s_.substr(hex_next_, close - hex_next_), hex_values_, false);
        hex_next_ = close;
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
        while (array_next_ < close) array_next_ = read_array(array_next_, close);
    }

    // Reads the array's bytes from `j` on, up to `close` or to the end of the
    // current piece (the string or the run between strings), whichever comes
    // first; returns the position reading goes on from.
    std::size_t read_array(std::size_t j, std::size_t close) {
        switch (array_mode_) {
            case ArrayMode::Between: return read_between_strings(j, close);
            case ArrayMode::Hex: return read_array_hex(j, close);
            case ArrayMode::Literal: return read_array_literal(j, close);
        }
        return close;
    }

    std::size_t read_between_strings(std::size_t j, std::size_t close) {
        while (j < close && !starts_array_string[static_cast<unsigned char>(s_[j])]) ++j;
        if (j == close) return close;
        if (s_[j] == '<') {
            array_mode_ = ArrayMode::Hex;
            array_hex_ = {};
        } else {
            array_mode_ = ArrayMode::Literal;
            array_depth_ = 1;
        }
        return j + 1;
    }

    std::size_t read_array_hex(std::size_t j, std::size_t close) {
        const std::size_t read = array_hex_.feed(s_.substr(j, close - j), hex_values_, true);
        const std::size_t end = j + read;
        if (end == close) return close;
        array_mode_ = ArrayMode::Between;
        return end + 1;
    }

    // A literal string's bytes, its unescaped inner parentheses included, up
    // to the parenthesis that closes it.
    std::size_t read_array_literal(std::size_t j, std::size_t close) {
        for (; j < close; ++j) {
            const char c = s_[j];
            if (c == '(' && !escaped(j)) {
                ++array_depth_;
            } else if (c == ')' && !escaped(j) && --array_depth_ == 0) {
                array_mode_ = ArrayMode::Between;
                return j + 1;
            }
            literal_bytes_.add(c);
        }
        return close;
    }

    // "/Name size Tf": skip the blanks, the size operand and the blanks before
    // the operator, then take the name run that a "/" starts.
    [[gnu::noinline]] void take_font_name(std::size_t t) {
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
        // Most Tf operators repeat the name of the one before, which the set
        // holds already. Others are looked up before inserting: the set's
        // emplace allocates its node first.
        const std::string_view name = s_.substr(start, length);
        if (name == last_font_name_) return;
        std::string copy(name);
        if (!font_names_.contains(copy)) {
            if (font_names_.size() >= max_font_names) return;
            font_names_.insert(std::move(copy));
        }
        last_font_name_ = name;
    }

    void open_literal(std::size_t i) {
        if (open_parens_.size() >= max_open_parens) drop_oldest_open_parens();
        open_parens_.push_back(i);
    }

    [[gnu::noinline]] void drop_oldest_open_parens() {
        open_parens_.erase(open_parens_.begin(), open_parens_.begin() + max_open_parens / 2);
    }

    void close_literal(std::size_t i) {
        last_close_ = i;
        last_close_match_ = none;
        if (!open_parens_.empty()) {
            last_close_match_ = open_parens_.back();
            open_parens_.pop_back();
        }
    }

    enum class ArrayMode : std::uint8_t { Between, Hex, Literal };

    std::string_view s_;
    CharacterSet& chars_;
    FontNameSet& font_names_;
    std::string_view last_font_name_;  // the last name taken, which the set holds
    ContentScanCounts counts_;
    ByteWords literal_bytes_;  // bytes of literal strings, blanks included
    ByteWords hex_values_;     // decoded values of hexadecimal strings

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

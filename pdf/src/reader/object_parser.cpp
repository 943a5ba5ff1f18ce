// The strict object parser. Every function gives up (an empty optional)
// rather than guess: the library reads whatever it declines. Containers
// recurse, but never deeper than the fixed nesting limit.
#include "reader/object_parser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "core/hex_digit.hpp"
#include "core/limits.hpp"
#include "core/unicode_text.hpp"
#include "reader/pdf_bytes.hpp"

namespace folioscope {
namespace {

namespace limits = quorvane::limits;

constexpr std::size_t kMaxIntegerDigits = 18;  // fits std::int64_t
// Up to this many keys are compared pair by pair without allocating, at most 120 comparisons for
// 16 keys; larger dictionaries are sorted.
constexpr std::size_t kMaxPairwiseKeyChecks = 16;
constexpr std::size_t kTypicalValues = 24;  // a structure element with a few kids

// A run of digits only, as an unsigned number of at most 18 digits.
std::optional<std::uint64_t> plain_unsigned(std::string_view run) {
    // An empty run is what regular_run returns at a delimiter or the end of input, so a missing
    // number is refused here too.
    if (run.empty() || run.size() > kMaxIntegerDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : run) {
        if (!quorvane::is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Reads one object by recursive descent and appends its values to a flat list, each container
// before its contents. A failure leaves whatever was already appended in the output, so a caller
// must discard the whole object when a parse function returns false.
class Parser {
public:
    Parser(std::string_view source, std::size_t position, ParsedObject& out)
        : source_(source), position_(position), out_(out) {}

    std::size_t position() const { return position_; }

    void skip_whitespace() {
        while (position_ < source_.size() && is_pdf_whitespace(source_[position_])) ++position_;
    }

    // The run of regular characters at the position (a number or keyword).
    std::string_view regular_run() {
        const std::size_t start = position_;
        while (position_ < source_.size() && is_pdf_regular(source_[position_])) ++position_;
        return source_.substr(start, position_ - start);
    }

    // An array or dictionary, after optional whitespace.
    bool parse_container() {
        skip_whitespace();
        if (position_ >= source_.size()) return false;
        const char c = source_[position_];
        if (c != '[' && !(c == '<' && next_is('<'))) return false;
        return parse_value(0);
    }

private:
    bool next_is(char c) const { return position_ + 1 < source_.size() && source_[position_ + 1] == c; }

    // Appends a value; false past the value cap.
    std::optional<std::uint32_t> push(ParsedKind kind) {
        if (out_.values.size() >= limits::pdf_parsed_object_values) return std::nullopt;
        ParsedValue value;
        value.kind = kind;
        out_.values.push_back(value);
        // Callers hold an index, not a pointer or reference, because later pushes may move the
        // vector's storage.
        const auto index = static_cast<std::uint32_t>(out_.values.size() - 1);
        // The end is the index just past a value and all it contains. A scalar keeps this one; a
        // container's is set again by close.
        out_.values[index].end = index + 1;
        return index;
    }

    // The depth is the number of containers around the value; scalars ignore it, arrays and
    // dictionaries test it before recursing.
    bool parse_value(std::size_t depth) {
        skip_whitespace();
        if (position_ >= source_.size()) return false;
        const char c = source_[position_];
        switch (c) {
            case '/': return parse_name();
            case '(': return parse_literal_string();
            case '[': return parse_array(depth);
            case '<': return next_is('<') ? parse_dictionary(depth) : parse_hex_string();
            default: break;
        }
        if (quorvane::is_ascii_digit(c) || c == '+' || c == '-' || c == '.') return parse_number();
        // Stray delimiters such as ")" or "]" end here, as does a ">" where a value is missing, so
        // "<</A>>" is declined.
        if (!is_pdf_regular(c)) return false;
        const std::string_view word = regular_run();
        if (word == "true" || word == "false") {
            const auto index = push(ParsedKind::Boolean);
            if (index) out_.values[*index].boolean = word == "true";
            return index.has_value();
        }
        return word == "null" && push(ParsedKind::Null).has_value();
    }

    // An integer, a real, or "N G R".
    bool parse_number() {
        const std::string_view run = regular_run();
        // A run of digits may open a reference, so the tokens after it are tried before it is
        // taken as an integer. A signed run or one with a dot cannot.
        if (auto number = plain_unsigned(run)) {
            if (auto reference = reference_after(*number)) return push_reference(*reference);
        }
        std::string_view digits = run;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        const std::size_t dot = digits.find('.');
        std::size_t digit_count = 0;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Just the first dot is passed over; a second one fails the digit test, so "1.2.3" is
            // declined.
            if (i == dot) continue;
            if (!quorvane::is_ascii_digit(digits[i])) return false;
            ++digit_count;
        }
        // Refuses a bare sign or dot, such as "-" or "+.".
        if (digit_count == 0) return false;
        if (dot == std::string_view::npos) {
            // Runs past 18 digits are declined, so the magnitude fits the signed type and negating
            // it cannot overflow.
            const auto magnitude = plain_unsigned(digits);
            if (!magnitude) return false;
            const auto index = push(ParsedKind::Integer);
            if (index) {
                const auto value = static_cast<std::int64_t>(*magnitude);
                out_.values[*index].integer = negative ? -value : value;
            }
            return index.has_value();
        }
        return push_real(negative, digits);
    }

    bool push_real(bool negative, std::string_view digits) {
        double value = 0;
        // The sign was taken off before, since from_chars refuses a leading "+". It must use up
        // the whole text: "-.5" arrives as ".5", reads as 0.5 and is negated afterwards.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc{} || end != digits.data() + digits.size()) return false;
        const auto index = push(ParsedKind::Real);
        if (index) out_.values[*index].real = negative ? -value : value;
        return index.has_value();
    }

    // When "G R" follows the number just read, the reference (and the
    // position moves past it); otherwise the position is left alone.
    // Object number 0 or a generation past 65535 fails the parse later, as
    // an "R" that follows nothing.
    std::optional<ObjectId> reference_after(std::uint64_t number) {
        // In "[1 2 3 0 R]", 1 is followed by 2 and then 3, not "R", so the position returns to
        // just after 1. The same happens for 2; 3 finds "0 R". The array gets two integers and one
        // reference.
        const std::size_t saved = position_;
        skip_whitespace();
        const auto generation = plain_unsigned(regular_run());
        if (generation) {
            skip_whitespace();
            // These bounds also let both casts below keep the value unchanged.
            if (regular_run() == "R" && number > 0 && number <= std::numeric_limits<int>::max() &&
                *generation <= std::numeric_limits<std::uint16_t>::max()) {
                return ObjectId{static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(*generation)};
            }
        }
        position_ = saved;
        return std::nullopt;
    }

    bool push_reference(ObjectId id) {
        const auto index = push(ParsedKind::Reference);
        if (index) out_.values[*index].reference = id;
        return index.has_value();
    }

    bool set_text(std::uint32_t index, std::size_t offset, std::size_t size, bool owned) {
        // Offsets and sizes are stored in 32 bits, so they are checked before they are narrowed.
        if (offset > std::numeric_limits<std::uint32_t>::max() || size > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        ParsedValue& value = out_.values[index];
        // Tells which buffer the offset counts into: the object's own decoded text when true, the
        // source bytes when false.
        value.owns_text = owned;
        value.text_offset = static_cast<std::uint32_t>(offset);
        value.text_size = static_cast<std::uint32_t>(size);
        return true;
    }

    // A name of printable ASCII; "#xx" escapes are decoded (never to a NUL).
    bool parse_name() {
        ++position_;  // the slash
        const std::size_t start = position_;
        const std::string_view run = regular_run();
        const bool escaped = run.find('#') != std::string_view::npos;
        for (char c : run) {
            // Bytes from 0x80 up are refused whether char is signed or not: they compare below
            // 0x21 in one case and above 0x7E in the other.
            if (c < 0x21 || c > 0x7E) return false;
        }
        const auto index = push(ParsedKind::Name);
        if (!index) return false;
        if (!escaped) return set_text(*index, start, run.size(), false);
        // Decoded names are appended to the text shared by the whole object, so the start is noted
        // first. "A#20B" adds the three bytes "A B", with 2 * 16 + 0 = 32 for the escape.
        const std::size_t offset = out_.text.size();
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (run[i] != '#') {
                out_.text += run[i];
                continue;
            }
            // A digit missing at the end of the run counts as -1, so a cut-off escape such as "#4"
            // is refused like one with a wrong digit.
            const int high = i + 1 < run.size() ? quorvane::hex_digit_value(run[i + 1]) : -1;
            const int low = i + 2 < run.size() ? quorvane::hex_digit_value(run[i + 2]) : -1;
            if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
            out_.text += static_cast<char>(high * 16 + low);
            i += 2;
        }
        return set_text(*index, offset, out_.text.size() - offset, true);
    }

    // A literal string: balanced parentheses, the standard escapes, and
    // line ends read as "\n". Bytes that need no change stay in the source.
    bool parse_literal_string() {
        ++position_;  // the opening parenthesis
        const std::size_t start = position_;
        std::size_t owned_start = 0;
        bool owned = false;
        int open = 1;
        // Switches to the owned text, copying what was read so far.
        auto own = [&] {
            // Must run while the position is still on the first byte that needs changing:
            // everything before it is copied as it stands, and the caller then appends the
            // replacement. Later calls do nothing.
            if (owned) return;
            owned = true;
            owned_start = out_.text.size();
            out_.text.append(source_.substr(start, position_ - start));
        };
        while (position_ < source_.size()) {
            const char c = source_[position_];
            if (c == '\\') {
                own();
                if (!read_escape()) return false;
                continue;
            }
            if (c == '\r') {
                // A lone CR and a CR LF pair both become one "\n"; a lone LF needs no change and
                // can stay in the source.
                own();
                out_.text += '\n';
                ++position_;
                if (position_ < source_.size() && source_[position_] == '\n') ++position_;
                continue;
            }
            if (c == '(') ++open;
            // For "(a(b)c)" the count goes 1, 2, 1, 0, and the last parenthesis ends the string.
            // Escaped parentheses never reach this count, because read_escape consumes them.
            if (c == ')' && --open == 0) {
                const std::size_t stop = position_++;
                const auto index = push(ParsedKind::String);
                if (!index) return false;
                // Nothing else appends to the shared text while a string is read, so all of it
                // from the owned start onward belongs to this string.
                return owned ? set_text(*index, owned_start, out_.text.size() - owned_start, true)
                             : set_text(*index, start, stop - start, false);
            }
            if (owned) out_.text += c;
            ++position_;
        }
        return false;  // unterminated
    }

    // One escape at the position, appended to the owned text.
    bool read_escape() {
        ++position_;  // the backslash
        if (position_ >= source_.size()) return false;
        const char c = source_[position_++];
        switch (c) {
            case 'n': out_.text += '\n'; return true;
            case 'r': out_.text += '\r'; return true;
            case 't': out_.text += '\t'; return true;
            case 'b': out_.text += '\b'; return true;
            case 'f': out_.text += '\f'; return true;
            case '(': case ')': case '\\': out_.text += c; return true;
            case '\n': return true;  // a line continuation
            case '\r':
                if (position_ < source_.size() && source_[position_] == '\n') ++position_;
                return true;
            default: break;
        }
        // Any other character after a backslash, including 8 and 9, makes the parser give up.
        if (c < '0' || c > '7') return false;
        int value = c - '0';
        // Takes at most three octal digits in all: "\101" gives 1, 8, then 65, the letter A, while
        // a fourth digit is ordinary text.
        for (int more = 0; more < 2 && position_ < source_.size(); ++more) {
            const char d = source_[position_];
            if (d < '0' || d > '7') break;
            value = value * 8 + (d - '0');
            ++position_;
        }
        // Three digits can reach 511, as in "\777", which does not fit a byte and is declined.
        if (value > 0xFF) return false;
        out_.text += static_cast<char>(value);
        return true;
    }

    // A hex string: hex digits and whitespace, an odd last digit padded
    // with 0.
    bool parse_hex_string() {
        ++position_;  // the opening angle bracket
        // Hex strings are decoded, so their bytes go to the owned text in every case, never to a
        // view of the source.
        const std::size_t offset = out_.text.size();
        int pending = -1;
        while (position_ < source_.size()) {
            const char c = source_[position_++];
            if (c == '>') {
                // The leftover digit is the high half of the last byte: "<414>" gives 0x41 and
                // 0x40.
                if (pending >= 0) out_.text += static_cast<char>(pending * 16);
                const auto index = push(ParsedKind::String);
                return index && set_text(*index, offset, out_.text.size() - offset, true);
            }
            if (is_pdf_whitespace(c)) continue;
            const int digit = quorvane::hex_digit_value(c);
            if (digit < 0) return false;
            if (pending < 0) {
                pending = digit;
            } else {
                out_.text += static_cast<char>(pending * 16 + digit);
                pending = -1;
            }
        }
        return false;  // unterminated
    }

    // For "[1 [2 3]]" the list holds the outer array at 0, 1 at 1, the inner array at 2, and 2 and
    // 3 at 3 and 4. Both arrays have count 2 and end 5: the count covers direct items, the end
    // everything nested.
    bool parse_array(std::size_t depth) {
        // The outermost container has depth 0, so this test bounds the recursion however the input
        // is nested.
        if (depth >= limits::pdf_parsed_object_depth) return false;
        ++position_;  // the bracket
        // Pushed before its items so that they follow it directly; close fills in the count and
        // end once they are known.
        const auto index = push(ParsedKind::Array);
        if (!index) return false;
        std::uint32_t count = 0;
        for (;;) {
            skip_whitespace();
            if (position_ >= source_.size()) return false;
            if (source_[position_] == ']') break;
            if (!parse_value(depth + 1)) return false;
            ++count;
        }
        ++position_;
        close(*index, count);
        return true;
    }

    // Keys and values alternate in the list: "<</A 1/B[2]>>" gives the dictionary at 0, A at 1, 1
    // at 2, B at 3, the array at 4 and 2 at 5. The count is 2, for the pairs, and the end is 6.
    bool parse_dictionary(std::size_t depth) {
        if (depth >= limits::pdf_parsed_object_depth) return false;
        position_ += 2;  // the "<<"
        const auto index = push(ParsedKind::Dictionary);
        if (!index) return false;
        std::uint32_t count = 0;
        for (;;) {
            skip_whitespace();
            if (position_ >= source_.size()) return false;
            const char c = source_[position_];
            if (c == '>') {
                if (!next_is('>')) return false;
                break;
            }
            // A key must be a name and takes exactly one entry, so its value is found at the key's
            // index plus one; find and the repeated-key checks rely on this.
            if (c != '/' || !parse_name() || !parse_value(depth + 1)) return false;
            ++count;
        }
        position_ += 2;
        close(*index, count);
        // Comes after close, because the check reads the count and the end that close sets.
        return !has_repeated_key(*index);
    }

    // Call it after the last item is pushed and before anything else is, since the current size of
    // the list becomes the container's end.
    void close(std::uint32_t index, std::uint32_t count) {
        out_.values[index].count = count;
        out_.values[index].end = static_cast<std::uint32_t>(out_.values.size());
    }

    // Whether two keys of the dictionary are equal (after escapes): what the
    // library keeps of them is its own affair, so such an object is its to read.
    bool has_repeated_key(std::uint32_t dictionary) const {
        const ParsedValue& value = out_.values[dictionary];
        if (value.count > kMaxPairwiseKeyChecks) return has_repeated_key_sorted(dictionary);
        // The end of a key's value is the index of the next key, so nested values are stepped over
        // and keys of inner dictionaries are not compared.
        for (std::uint32_t key = dictionary + 1; key < value.end; key = out_.values[key + 1].end) {
            const std::string_view text = out_.text_of(out_.values[key]);
            for (std::uint32_t other = out_.values[key + 1].end; other < value.end;
                 other = out_.values[other + 1].end) {
                if (out_.text_of(out_.values[other]) == text) return true;
            }
        }
        return false;
    }

    bool has_repeated_key_sorted(std::uint32_t dictionary) const {
        std::vector<std::string_view> keys;
        keys.reserve(out_.values[dictionary].count);
        for (std::uint32_t key = dictionary + 1; key < out_.values[dictionary].end; key = out_.values[key + 1].end) {
            keys.push_back(out_.text_of(out_.values[key]));
        }
        // Sorting puts equal keys side by side, so one pass over neighbours finds a repeat without
        // comparing every pair.
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }

    std::string_view source_;
    std::size_t position_;
    // Owned by the caller and filled in place; it has to outlive the parser.
    ParsedObject& out_;
};

// Text positions in the source are stored in 32 bits, so larger input is declined before parsing
// starts.
bool fits_offsets(std::string_view source) { return source.size() <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

// Returns the index of the value, not of the key. The key is given without its slash, since
// parse_name leaves that out, and the search looks at the dictionary's own keys, not at those of
// nested ones. An index out of range or a value of another kind gives nothing.
std::optional<std::uint32_t> ParsedObject::find(std::uint32_t dictionary, std::string_view key) const {
    if (dictionary >= values.size() || values[dictionary].kind != ParsedKind::Dictionary) return std::nullopt;
    for (std::uint32_t index = dictionary + 1; index < values[dictionary].end;) {
        const std::uint32_t value = index + 1;
        if (text_of(values[index]) == key) return value;
        index = values[value].end;
    }
    return std::nullopt;
}

// Parses the container at the offset and ignores what follows it, so the caller cuts the data at
// the member's end to keep the parse out of the next member. The result refers to the given bytes,
// which must outlive it.
std::optional<ParsedObject> parse_stream_member(std::string_view data, std::size_t offset) {
    if (offset >= data.size() || !fits_offsets(data)) return std::nullopt;
    ParsedObject object;
    object.source = data;
    object.values.reserve(kTypicalValues);
    Parser parser(data, offset, object);
    if (!parser.parse_container()) return std::nullopt;
    return object;
}

std::optional<ParsedObject> parse_indirect_object(std::string_view file, std::size_t offset, ObjectId id) {
    // The header must begin exactly at the offset: leading whitespace is not skipped.
    if (offset >= file.size() || !fits_offsets(file) || !quorvane::is_ascii_digit(file[offset])) return std::nullopt;
    ParsedObject object;
    object.source = file;
    object.values.reserve(kTypicalValues);
    Parser parser(file, offset, object);
    const auto number = plain_unsigned(parser.regular_run());
    parser.skip_whitespace();
    const auto generation = plain_unsigned(parser.regular_run());
    parser.skip_whitespace();
    // An empty optional differs from every number, so a missing or overlong number fails here as
    // well as a header for another object.
    if (number != id.number || generation != id.generation || parser.regular_run() != "obj") return std::nullopt;
    if (!parser.parse_container()) return std::nullopt;
    parser.skip_whitespace();
    // Requiring "endobj" right after the container declines stream objects, where "stream" follows
    // the dictionary, and objects with anything else behind their value.
    if (parser.regular_run() != "endobj") return std::nullopt;
    return object;
}

// Turns the number and offset pairs into spans within the data. With a header "5 0 7 12 " and
// first at 9, in 40 bytes of data, member 5 spans 9 to 21 and member 7 spans 21 to 40. One bad
// pair declines the whole header.
std::optional<ObjectStreamOffsets> parse_object_stream_header(std::string_view data, std::size_t count,
                                                              std::size_t first) {
    // Each pair takes more than one byte of header, so a count above the header's size is false;
    // refusing it here also keeps a huge count from reaching reserve.
    if (first > data.size() || count > first) return std::nullopt;
    std::vector<std::pair<std::uint32_t, std::size_t>> pairs;
    pairs.reserve(count);
    // The parser needs an object to write to, but reading whitespace and runs adds nothing to it.
    ParsedObject scratch;
    // Cut at first, so a header with too few pairs meets an empty run instead of reading numbers
    // out of the members.
    Parser parser(data.substr(0, first), 0, scratch);
    for (std::size_t pair = 0; pair < count; ++pair) {
        parser.skip_whitespace();
        const auto number = plain_unsigned(parser.regular_run());
        parser.skip_whitespace();
        const auto offset = plain_unsigned(parser.regular_run());
        if (!number || !offset || *number == 0 || *number > std::numeric_limits<int>::max()) return std::nullopt;
        // Since first is at most the data's size, the subtraction cannot wrap; when they are
        // equal, every offset is refused.
        if (*offset >= data.size() - first) return std::nullopt;
        // Offsets must strictly increase, because each member is taken to end where the next
        // begins; this keeps every span non-empty.
        if (!pairs.empty() && first + *offset <= pairs.back().second) return std::nullopt;
        pairs.emplace_back(static_cast<std::uint32_t>(*number), first + *offset);
    }
    ObjectStreamOffsets offsets;
    offsets.reserve(count);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::size_t end = i + 1 < pairs.size() ? pairs[i + 1].second : data.size();
        const auto [entry, inserted] = offsets.emplace(pairs[i].first, MemberSpan{pairs[i].second, end});
        // A number listed twice keeps an empty entry rather than either span, so a lookup declines
        // it; a third listing leaves it empty.
        if (!inserted) entry->second = std::nullopt;
    }
    return offsets;
}

std::optional<MemberBytes> member_bytes_in(std::string_view data, const ObjectStreamOffsets& offsets,
                                           std::uint32_t number) {
    const auto member = offsets.find(number);
    if (member == offsets.end() || !member->second) return std::nullopt;
    const MemberSpan span = *member->second;
    // The bytes are cut at the end but not at the start, so the start remains a valid offset into
    // the returned view.
    return MemberBytes{data.substr(0, span.end), span.start};
}

ObjectKind object_kind_of(ParsedKind kind) {
    switch (kind) {
        case ParsedKind::Boolean: return ObjectKind::Boolean;
        case ParsedKind::Integer: return ObjectKind::Integer;
        case ParsedKind::Real: return ObjectKind::Real;
        case ParsedKind::Name: return ObjectKind::Name;
        case ParsedKind::String: return ObjectKind::String;
        case ParsedKind::Array: return ObjectKind::Array;
        case ParsedKind::Dictionary: return ObjectKind::Dictionary;
        // Null and Reference both land here: a reference is not followed, so a caller that cares
        // must test for it first.
        default: return ObjectKind::Null;
    }
}

}  // namespace folioscope

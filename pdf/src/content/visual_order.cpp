#include "content/visual_order.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/unicode_text.hpp"

namespace folioscope {
namespace {

struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

std::u16string to_utf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    const auto size = static_cast<std::int32_t>(text.size());
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), size, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), size, 0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? std::u16string{} : out;
}

std::string to_utf8(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    const auto size = static_cast<std::int32_t>(text.size());
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), size, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, text.data(), size, 0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? std::string{} : out;
}

// The bidirectional algorithm run on the visual text as a right-to-left
// paragraph and written out in display order. On one line of letters,
// numbers, spaces and brackets (what shown runs hold) this reordering undoes
// itself, so visual order comes back as logical order. Empty on any failure
// of the library.
std::u16string reorder_right_to_left(const std::u16string& text, UBiDiLevel paragraph = UBIDI_RTL) {
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<std::int32_t>(text.size());
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &status));
    if (U_FAILURE(status)) return {};
    ubidi_setPara(bidi.get(), text.data(), length, paragraph, nullptr, &status);
    if (U_FAILURE(status)) return {};
    std::u16string out(text.size(), u'\0');
    const std::int32_t written =
        ubidi_writeReordered(bidi.get(), out.data(), length, UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status) || written != length) return {};
    return out;
}

// The bidirectional algorithm's bracket pairing costs up to the square of a
// paragraph's length (every pending opening bracket is revisited at each
// strong character), so a long run is reordered in pieces of at most this
// many UTF-16 units.
constexpr std::size_t kPieceUnits = 1024;

bool is_strong_right_to_left(UChar32 c) {
    const UCharDirection direction = u_charDirection(c);
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// Where the piece that starts at `start` ends: just after its last strong
// right-to-left character, where the paragraph's direction holds on both
// sides, so the pieces reordered one by one and read in reverse give the
// whole run's order (only a bracket pair or an explicit embedding across
// the cut is lost). A piece without one ends at the limit.
std::size_t piece_end(const std::u16string& text, std::size_t start) {
    if (text.size() - start <= kPieceUnits) return text.size();
    const std::size_t limit = start + kPieceUnits;
    std::optional<std::size_t> after_right_to_left;
    std::size_t last_boundary = start;
    for (std::size_t i = start; i < limit;) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        if (i > limit) break;  // a surrogate pair across the limit
        last_boundary = i;
        if (is_strong_right_to_left(c)) after_right_to_left = i;
    }
    return after_right_to_left.value_or(last_boundary);
}

// In a right-to-left paragraph the pieces read in reverse order; in a
// left-to-right one in their own.
std::u16string reorder_in_pieces(const std::u16string& text, UBiDiLevel paragraph = UBIDI_RTL) {
    std::vector<std::u16string> pieces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = piece_end(text, start);
        pieces.push_back(reorder_right_to_left(text.substr(start, end - start), paragraph));
        if (pieces.back().empty()) return {};
        start = end;
    }
    std::u16string out;
    out.reserve(text.size());
    if (paragraph == UBIDI_LTR) {
        for (const std::u16string& piece : pieces) out += piece;
    } else {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it;
    }
    return out;
}

// A left-to-right stretch shown inside a right-to-left line keeps its order,
// but white space at its ends borders right-to-left text and takes that
// direction: a space painted after "R" reads before it.
std::string swap_edge_white_space(std::string_view text) {
    const std::string_view middle = quorvane::trim(text);
    if (middle.empty()) return std::string(text);
    const auto start = static_cast<std::size_t>(middle.data() - text.data());
    const std::string_view leading = text.substr(0, start);
    const std::string_view trailing = text.substr(start + middle.size());
    std::string out;
    out.reserve(text.size());
    out.append(trailing).append(middle).append(leading);
    return out;
}

}  // namespace

std::string visual_to_logical(std::string_view visual) {
    // The library counts in 32-bit lengths of UTF-16 units; a UTF-8 text of
    // n bytes has at most n units.
    if (visual.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2)
        return std::string(visual);
    if (!holds_right_to_left(visual)) return swap_edge_white_space(visual);
    const std::u16string units = to_utf16(visual);
    if (units.empty()) return std::string(visual);
    const std::u16string logical = reorder_in_pieces(units);
    std::string text = logical.empty() ? std::string{} : to_utf8(logical);
    return text.empty() ? std::string(visual) : text;
}

std::string visual_to_logical_in_left_to_right(std::string_view visual) {
    if (visual.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2 ||
        !holds_right_to_left(visual))
        return std::string(visual);
    const std::u16string units = to_utf16(visual);
    if (units.empty()) return std::string(visual);
    const std::u16string logical = reorder_in_pieces(units, UBIDI_LTR);
    std::string text = logical.empty() ? std::string{} : to_utf8(logical);
    return text.empty() ? std::string(visual) : text;
}

}  // namespace folioscope

#include "tables/monospace_columns.hpp"

#include <cmath>
#include <string_view>

#include "core/utf8.hpp"

namespace folioscope {

namespace {

// The advance of the common fixed-pitch fonts (Courier and its likes) is
// 0.6 em; a run whose mean advance is this close to it is taken as fixed
// pitch. Proportional text averages well away from it only over longer
// runs, so short runs are left alone.
constexpr float kFixedAdvance = 0.6f;
constexpr float kAdvanceTolerance = 0.03f;
constexpr std::size_t kMinRunCharacters = 8;

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if (!quorvane::is_utf8_continuation(c)) ++count;
    return count;
}

// The width of one character of a fixed-pitch run, or no value. A run
// whose width was not measured (a standard font written without widths,
// as line-printer output often is) is taken at the fixed advance.
std::optional<float> fixed_advance(const TextItem& item, std::size_t characters) {
    if (characters < kMinRunCharacters || !(item.font_size > 0.0f)) return std::nullopt;
    if (item.width <= 0.0f) return kFixedAdvance * item.font_size;
    const float advance = item.width / static_cast<float>(characters);
    if (!(std::fabs(advance / item.font_size - kFixedAdvance) < kAdvanceTolerance)) return std::nullopt;
    return advance;
}

// The pieces of the run between gaps of two or more spaces, each with its
// first character's position in the run.
struct Piece {
    std::string_view text;
    std::size_t first_character;
};

std::vector<Piece> pieces_between_gaps(std::string_view text) {
    std::vector<Piece> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos == text.size()) break;
        const std::size_t gap = text.find("  ", pos);
        std::string_view piece = text.substr(pos, gap == std::string_view::npos ? std::string_view::npos : gap - pos);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        pieces.push_back({piece, count_characters(text.substr(0, pos))});
        if (gap == std::string_view::npos) break;
        pos = gap;
    }
    return pieces;
}

}  // namespace

std::optional<MonospaceSplit> split_monospace_columns(std::span<const TextItem> items,
                                                      std::span<const std::size_t> entries) {
    MonospaceSplit split;
    bool cut = false;
    for (std::size_t i = 0; i < items.size() && i < entries.size(); ++i) {
        const TextItem& item = items[i];
        const std::optional<float> advance =
            item.text.find("  ") == std::string::npos ? std::nullopt : fixed_advance(item, count_characters(item.text));
        const std::vector<Piece> pieces = advance ? pieces_between_gaps(item.text) : std::vector<Piece>{};
        if (pieces.size() < 2) {
            split.items.push_back(item);
            split.entries.push_back(entries[i]);
            continue;
        }
        cut = true;
        for (const Piece& piece : pieces) {
            TextItem part = item;
            part.text = std::string(piece.text);
            part.x = item.x + static_cast<float>(piece.first_character) * *advance;
            part.width = static_cast<float>(count_characters(piece.text)) * *advance;
            split.items.push_back(std::move(part));
            split.entries.push_back(entries[i]);
        }
    }
    if (!cut) return std::nullopt;
    return split;
}

}  // namespace folioscope

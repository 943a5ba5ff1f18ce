#include "tables/monospace_columns.hpp"

#include <cmath>
#include <algorithm>
#include <string_view>

#include "core/utf8.hpp"
#include "text/char_counts.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// The advance of the common fixed-pitch fonts (Courier and its likes) is
// 0.6 em; a run whose mean advance is this close to it is taken as fixed
// pitch. Proportional text averages well away from it only over longer
// runs, so short runs are left alone.
constexpr float kFixedAdvance = 0.6f;
constexpr float kAdvanceTolerance = 0.03f;
constexpr std::size_t kMinRunCharacters = 8;
// A leader is a word of at least this many dots.
constexpr std::size_t kMinLeaderDots = 3;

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

// A word of a run: its text and its first character's position in the run.
struct Piece {
    std::string_view text;
    std::size_t first_character;
};

// Dot leaders ("........") fill the gap between a row label and its
// figures as the spaces do.
bool is_leader_word(std::string_view word) {
    return word.size() >= kMinLeaderDots && word.find_first_not_of('.') == std::string_view::npos;
}

std::vector<Piece> words_of(std::string_view text) {
    std::vector<Piece> words;
    std::size_t characters = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            ++characters;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view word = text.substr(pos, end - pos);
        words.push_back({word, characters});
        characters += char_count(word);
        pos = end;
    }
    return words;
}

// The pieces of the run: its words joined with their single spaces, cut at
// gaps of two or more spaces, at a single space between two figures (right-
// aligned figures wide enough to close the gap to their neighbour) and at
// dot leaders, which are left out.
std::vector<Piece> pieces_between_gaps(std::string_view text) {
    std::vector<Piece> pieces;
    const std::vector<Piece> words = words_of(text);
    std::size_t piece_start = 0;  // byte offset of the open piece in `text`
    std::size_t piece_end = 0;
    bool open = false;
    const auto close = [&] {
        if (open) pieces.back().text = text.substr(piece_start, piece_end - piece_start);
        open = false;
    };
    for (std::size_t w = 0; w < words.size(); ++w) {
        const Piece& word = words[w];
        if (is_leader_word(word.text)) {
            close();
            continue;
        }
        const std::size_t offset = static_cast<std::size_t>(word.text.data() - text.data());
        const bool joins = open && w > 0 && word.first_character == words[w - 1].first_character +
                                                                         char_count(words[w - 1].text) + 1 &&
                           !(is_figure(words[w - 1].text, kAmountSigns) && is_figure(word.text, kAmountSigns));
        if (!joins) {
            close();
            pieces.push_back({word.text, word.first_character});
            piece_start = offset;
            open = true;
        }
        piece_end = offset + word.text.size();
    }
    close();
    return pieces;
}

}  // namespace

std::optional<MonospaceSplit> split_monospace_columns(std::span<const TextItem> items,
                                                      std::span<const std::size_t> entries,
                                                      const std::vector<bool>& kept_whole) {
    MonospaceSplit split;
    bool cut = false;
    for (std::size_t i = 0; i < items.size() && i < entries.size(); ++i) {
        const TextItem& item = items[i];
        const bool whole = i < kept_whole.size() && kept_whole[i];
        const std::optional<float> advance = whole || item.text.find(' ') == std::string::npos
                                                 ? std::nullopt
                                                 : fixed_advance(item, char_count(item.text));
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
            part.width = static_cast<float>(char_count(piece.text)) * *advance;
            split.items.push_back(std::move(part));
            split.entries.push_back(entries[i]);
        }
    }
    if (!cut) return std::nullopt;
    return split;
}

}  // namespace folioscope

#include "tables/table_validators.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

bool is_capital_byte(char c) { return c >= 'A' && c <= 'Z'; }

bool all_bytes(std::string_view text, bool (*allowed)(char)) {
    return std::all_of(text.begin(), text.end(), allowed);
}

bool any_digit(std::string_view text) { return std::any_of(text.begin(), text.end(), is_ascii_digit); }

std::size_t count_byte(std::string_view text, char wanted) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), wanted));
}

float share(std::size_t part, std::size_t whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

// "12", "A-3": hyphens, digits and capitals with a digit; or "12, 15, 120":
// pieces of one to four digits split at ", ".
bool is_page_reference_cell(std::string_view t) {
    if (t.empty()) return false;
    if (any_digit(t) &&
        all_bytes(t, [](char c) { return c == '-' || is_ascii_digit(c) || is_capital_byte(c); })) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const auto comma = t.find(", ", start);
        const auto piece = t.substr(start, comma == std::string_view::npos ? t.npos : comma - start);
        if (piece.empty() || piece.size() > 4 || !all_bytes(piece, [](char c) { return is_ascii_digit(c); })) return false;
        if (comma == std::string_view::npos) return true;
        start = comma + 2;
    }
}

// Nothing but dots and white space, at least three dots, and dots more
// than half the bytes.
bool is_leader_cell(std::string_view t) {
    const auto dots = count_byte(t, '.');
    if (dots < 3 || dots <= t.size() / 2) return false;
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (c != U'.' && !is_white_space_char(c)) return false;
    }
    return true;
}

// "Introduction ....": a lettered title, a space, then three or more dots.
bool is_dotted_title_cell(std::string_view t) {
    std::size_t run_start = t.size();
    while (run_start > 0 && t[run_start - 1] == '.') --run_start;
    if (t.size() - run_start < 3 || run_start == 0 || t[run_start - 1] != ' ') return false;
    return contains_letter(trim(t.substr(0, run_start)));
}

bool row_has_entry_cell(const std::vector<std::string>& row) {
    bool letter_before = false;
    for (const auto& cell : row) {
        const auto t = trim(cell);
        if (!t.empty()) {
            if (is_leader_cell(t)) {
                if (letter_before) return true;
            } else if (is_dotted_title_cell(t)) {
                return true;
            }
        }
        letter_before = letter_before || contains_letter(cell);
    }
    return false;
}

bool is_contents_row(const std::vector<std::string>& row) {
    const auto has_reference = [&] {
        return std::any_of(row.begin(), row.end(),
                           [](const std::string& cell) { return is_page_reference_cell(trim(cell)); });
    };
    return row_has_entry_cell(row) && has_reference();
}

// "1.2", "3.1.4.": two to six dot-separated groups of one to three digits.
bool is_section_number(std::string_view cell) {
    auto word = quorvane::first_unicode_word(cell);
    while (!word.empty() && word.back() == '.') word.remove_suffix(1);
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = word.find('.', start);
        const auto piece = word.substr(start, dot == std::string_view::npos ? word.npos : dot - start);
        if (piece.empty() || piece.size() > 3 || !all_bytes(piece, [](char c) { return is_ascii_digit(c); })) return false;
        if (++pieces > 6) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces >= 2;
}

bool row_starts_with_section_number(const std::vector<std::string>& row) {
    for (const auto& cell : row) {
        const auto t = trim(cell);
        if (!t.empty()) return is_section_number(t);
    }
    return false;
}

bool only_digits_and_white_space(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (!is_ascii_digit(c) && !is_white_space_char(c)) return false;
    }
    return true;
}

// The last column is looked at first: the section numbers ask for a word
// break search in every row.
bool is_numbered_section_listing(const CellGrid& grid) {
    const std::size_t last = grid.front().size() - 1;
    std::size_t nonempty_last = 0;
    std::size_t numeric_last = 0;
    for (const auto& row : grid) {
        if (last >= row.size()) continue;
        const auto t = trim(row[last]);
        if (t.empty()) continue;
        ++nonempty_last;
        if (only_digits_and_white_space(t)) ++numeric_last;
    }
    if (nonempty_last < 3 || share(numeric_last, nonempty_last) < 0.7f) return false;
    const auto section_rows = static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), row_starts_with_section_number));
    return share(section_rows, grid.size()) >= 0.6f;
}

// "Title ..... 12" or "... 12": dots after a space (or at the start), a
// space, then a number.
bool is_dot_leader_entry(std::string_view t) {
    const auto p = t.find("...");
    if (p == std::string_view::npos) return false;
    if (p > 0 && t[p - 1] != ' ') return false;
    std::size_t run_end = p;
    while (run_end < t.size() && t[run_end] == '.') ++run_end;
    if (run_end >= t.size() || t[run_end] != ' ') return false;
    const auto after = trim(t.substr(run_end));
    if (after.empty() || !any_digit(after)) return false;
    const bool number_only = all_bytes(after, [](char c) {
        return is_ascii_digit(c) || c == ' ' || c == '$' || c == ',' || c == '-' || c == '.';
    });
    if (!number_only) return false;
    const auto before = t.substr(0, p);
    return contains_letter(before) || trim(before).empty();
}

bool is_key_cell(std::string_view t) {
    if (t.empty()) return false;
    if (t.back() == ':') return true;
    if (t.size() <= 3) return false;
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (!is_upper_char(c) && !is_white_space_char(c) && c != U'(' && c != U')') return false;
    }
    return true;
}

bool contains_any(std::string_view t, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [t](std::string_view needle) { return t.find(needle) != t.npos; });
}

bool all_alphanumeric(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        if (!is_alphanumeric_char(next_code_point(t, pos))) return false;
    }
    return true;
}

// Numbers, dates, short codes, quantities with units, bracketed numbers and
// temperature ranges.
bool is_data_cell(std::string_view t) {
    if (is_numeric_cell(t)) return true;
    const bool digit = any_digit(t);
    if (t.size() <= 10) {
        const auto digits = static_cast<std::size_t>(std::count_if(t.begin(), t.end(), is_ascii_digit));
        const bool date_chars = all_bytes(t, [](char c) { return is_ascii_digit(c) || c == '/' || c == '-'; });
        if (digits >= 4 && contains_any(t, {"/", "-"}) && date_chars) return true;
        if (digit && all_alphanumeric(t)) return true;
    }
    if (digit && contains_any(t, {"\u00B0", "V", "A", "Hz", "mA", "\u00B5", "pin", "MHz", "kHz"})) return true;
    if (digit && contains_any(t, {"("}) && contains_any(t, {")"})) return true;
    return contains_any(t, {"\u00B0C", "\u00B0F"}) && contains_any(t, {"to"});
}

// A cell such as "exam-": a letter right before a closing hyphen.
bool ends_with_broken_word(std::string_view t) {
    if (t.size() < 2 || t.back() != '-') return false;
    std::size_t start = t.size() - 1;
    while (start > 0 && quorvane::is_utf8_continuation(t[start - 1])) --start;
    if (start == 0) return false;
    std::size_t lead = start - 1;
    std::size_t pos = lead;
    const char32_t before = next_code_point(t, pos);
    return pos == t.size() - 1 && is_letter_char(before);
}

// "S U M M A R Y": letters separated by single spaces, nine characters or more.
bool is_letter_spaced(std::string_view t) {
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < t.size(); ++characters) {
        const char32_t c = next_code_point(t, pos);
        const bool want_letter = characters % 2 == 0;
        if (want_letter ? !is_letter_char(c) : c != U' ') return false;
    }
    return characters >= 9 && characters % 2 == 1;
}

}  // namespace

bool is_toc_like(const CellGrid& grid) {
    if (grid.empty()) return false;
    const auto contents_rows = static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), is_contents_row));
    if (share(contents_rows, grid.size()) >= 0.3f) return true;
    if (dot_leader_ratio(grid).first) return true;
    if (grid.size() < 4 || grid.front().size() < 2) return false;
    return is_numbered_section_listing(grid);
}

std::pair<bool, float> dot_leader_ratio(const CellGrid& grid) {
    std::size_t cells = 0;
    std::size_t entries = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++cells;
            if (is_dot_leader_entry(t)) ++entries;
        }
    }
    const float ratio = share(entries, cells);
    return {cells >= 4 && ratio >= 0.25f, ratio};
}

std::string join_cell_items(std::span<const TextItem* const> items) {
    std::string out;
    bool started = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto t = trim(items[i]->text);
        if (t.empty()) continue;
        if (!started) {
            out.assign(t);
            started = true;
            continue;
        }
        const TextItem& current = *items[i];
        const TextItem& previous = *items[i - 1];
        const float cur = current.font_size;
        const float prev = previous.font_size;
        const bool sizes_differ = cur / prev < 0.85f || prev / cur < 0.85f;
        const bool glued = out.back() == '-' || (t.front() == '-' && !starts_with_minus_number(t)) ||
                           (sizes_differ && std::fabs(current.y - previous.y) > 1.0f);
        if (!glued) out += ' ';
        out += t;
    }
    return out;
}

bool is_numeric_cell(std::string_view text) {
    const auto t = trim(text);
    return !t.empty() && any_digit(t) &&
           all_bytes(t, [](char c) { return is_ascii_digit(c) || c == '+' || c == ',' || c == '-' || c == '.'; });
}

std::size_t count_filled_cells(std::span<const std::vector<std::string>> rows) {
    std::size_t filled = 0;
    for (const auto& row : rows) {
        filled += static_cast<std::size_t>(
            std::count_if(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); }));
    }
    return filled;
}

bool looks_like_key_value_form(const CellGrid& grid) {
    if (grid.empty()) return false;
    std::size_t short_rows = 0;
    std::size_t key_rows = 0;
    for (const auto& row : grid) {
        if (count_filled_cells(std::span(&row, 1)) < 3) ++short_rows;
        if (!row.empty() && is_key_cell(trim(row.front()))) ++key_rows;
    }
    return grid.front().size() < 7 && share(short_rows, grid.size()) > 0.7f &&
           share(key_rows, grid.size()) > 0.5f;
}

bool column_count_consistency(const CellGrid& grid) {
    if (grid.size() < 3) return true;
    std::map<std::size_t, std::size_t> rows_per_count;
    std::vector<std::size_t> counts;
    counts.reserve(grid.size());
    for (const auto& row : grid) {
        counts.push_back(count_filled_cells(std::span(&row, 1)));
        ++rows_per_count[counts.back()];
    }
    std::size_t mode = 0;
    std::size_t best = 0;
    for (const auto& [count, rows] : rows_per_count) {
        if (rows >= best) mode = count, best = rows;  // ascending keys: ties go to the larger count
    }
    const std::size_t c = grid.front().size();
    const std::size_t tolerance = c >= 16 ? c / 4 : 2;
    const float threshold = c >= 16 ? 0.25f : 0.4f;
    const std::size_t low = mode > tolerance ? mode - tolerance : 0;
    const auto in_band = static_cast<std::size_t>(std::count_if(
        counts.begin(), counts.end(), [&](std::size_t n) { return n >= low && n <= mode + tolerance; }));
    return share(in_band, grid.size()) > threshold;
}

bool looks_like_data_grid(const CellGrid& grid, bool strict) {
    const std::size_t columns = grid.empty() ? 0 : grid.front().size();
    // Three or more columns pass once any cell holds text.
    if (columns >= 3) {
        return std::any_of(grid.begin(), grid.end(), [](const std::vector<std::string>& row) {
            return std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !trim(cell).empty(); });
        });
    }
    std::size_t non_empty = 0;
    std::size_t data = 0;
    std::size_t total_length = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++non_empty;
            total_length += t.size();
            if (is_data_cell(t)) ++data;
        }
    }
    if (non_empty == 0) return false;
    if (!strict) return share(data, non_empty) > 0.2f;
    if (share(data, non_empty) > 0.3f) return true;
    return columns == 2 && total_length / non_empty < 26;
}

bool char_class_ratios_test(const CellGrid& grid) {
    const std::size_t rows = grid.size();
    const std::size_t columns = rows == 0 ? 0 : grid.front().size();
    std::size_t n = 0;
    std::size_t broken = 0;
    std::size_t spaced = 0;
    std::size_t long_cells = 0;
    std::size_t total_length = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++n;
            total_length += t.size();
            if (ends_with_broken_word(t)) ++broken;
            if (is_letter_spaced(t)) ++spaced;
            if (t.size() > 60) ++long_cells;
        }
    }
    if (rows == 0 || rows * columns == 0 || n <= 3) return false;
    if (share(broken, n) > 0.03f) return true;
    if (rows > 10 && 1.0f - share(n, rows * columns) > 0.55f) return true;
    if (spaced >= 1 && share(spaced, n) > 0.08f) return true;
    if (share(long_cells, n) > 0.3f) return true;
    return share(long_cells, n) > 0.2f && share(total_length, n) > 40.0f;
}

}  // namespace folioscope

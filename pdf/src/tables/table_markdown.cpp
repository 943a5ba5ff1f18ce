#include "tables/table_markdown.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "layout/text_measures.hpp"
#include "markdown/pipe_table.hpp"
#include "tables/cell_lines.hpp"
#include "tables/row_numbers.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

using Row = std::vector<std::string>;

// A page label word has at most this many bytes, a page number this many digits.
constexpr std::size_t kMaxLabelWordBytes = 8;
constexpr std::size_t kMaxPageNumberDigits = 4;
// A leader cell holds at least this many dots.
constexpr std::size_t kMinLeaderDots = 3;
// A cell shorter than this many bytes is short.
constexpr std::size_t kShortCellBytes = 6;
// Cells after the label of at most this many bytes on average, mostly
// numbers, make a numeric row.
constexpr float kMaxNumericMeanBytes = 10.0f;
// A header-like row has at least this many cells.
constexpr std::size_t kMinHeaderCells = 4;
// Up to this many filled header cells a continuation fills one fewer; past
// it, at most half.
constexpr std::size_t kFewHeadCells = 4;

// "12", "1 2", "A-1", "2-15": words of page numbers or lettered page labels.
bool is_label_word(std::string_view word) {
    if (word.empty() || word.size() > kMaxLabelWordBytes) return false;
    if (quorvane::is_ascii_digits(word)) return word.size() <= kMaxPageNumberDigits;
    const bool label_chars = std::all_of(word.begin(), word.end(), [](char c) {
        return c == '-' || is_ascii_digit(c) || (c >= 'A' && c <= 'Z');
    });
    return label_chars && std::any_of(word.begin(), word.end(), is_ascii_digit);
}

bool is_toc_label(std::string_view cell) {
    const auto words = quorvane::unicode_words(cell);
    return !words.empty() && std::all_of(words.begin(), words.end(), is_label_word);
}

bool is_leader_only_cell(std::string_view cell) {
    std::size_t dots = 0;
    for (std::size_t pos = 0; pos < cell.size();) {
        const char32_t c = next_code_point(cell, pos);
        if (c == U'.') ++dots;
        else if (!is_white_space_char(c)) return false;
    }
    return dots >= kMinLeaderDots;
}

void write_toc_row(std::string& out, const Row& row) {
    std::vector<std::string_view> cells;
    for (const auto& cell : row) cells.push_back(trim(cell));
    const auto last = std::find_if(cells.rbegin(), cells.rend(), [](std::string_view c) { return !c.empty(); });
    if (last == cells.rend()) return;
    const auto label_index = static_cast<std::size_t>(cells.rend() - last) - 1;
    const bool has_label = label_index > 0 && is_toc_label(cells[label_index]);
    const std::size_t title_end = has_label ? label_index : label_index + 1;
    std::string title;
    for (std::size_t i = 0; i < title_end; ++i) {
        if (cells[i].empty() || is_leader_only_cell(cells[i])) continue;
        if (!title.empty()) title += ' ';
        title += cells[i];
    }
    if (title.empty() && !has_label) return;
    out += title;
    if (!title.empty() && has_label) out += ' ';
    if (has_label) out += cells[label_index];
    out += '\n';
}

// "(1)", "()", "(12) see above", "1)", "23) text", "Note: ...", "NOTES: ...".
bool is_footnote_row(std::string_view first) {
    if (first.size() >= 2 && first.front() == '(') {
        const auto close = first.find(')', 1);
        if (close != std::string_view::npos && (close == 1 || quorvane::is_ascii_digits(first.substr(1, close - 1)))) return true;
    }
    if (first.size() >= 2) {
        const auto close = first.find(')');
        if (close != std::string_view::npos && quorvane::is_ascii_digits(first.substr(0, close))) return true;
    }
    std::string lower(first.substr(0, 6));
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower.starts_with("note:") || lower.starts_with("notes:");
}

std::size_t count_filled(const Row& row) {
    return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }));
}

// The first letter or digit of the cell is an upper-case letter.
bool is_capitalised(std::string_view cell) {
    for (std::size_t pos = 0; pos < cell.size();) {
        const char32_t c = next_code_point(cell, pos);
        if (is_alphanumeric_char(c)) return is_letter_char(c) && is_upper_char(c);
    }
    return false;
}

// What decides whether a row continues the row above.
struct RowMeasures {
    bool first_empty = false;
    std::string_view label;  // the first cell
    std::vector<std::string_view> others;  // non-empty cells after the first
    bool single_short = false;
    bool numeric_like = false;
    bool header_like = false;
    std::size_t filled = 0;
};

RowMeasures measure_row(const Row& trimmed) {
    RowMeasures m;
    m.first_empty = trimmed.empty() || trimmed.front().empty();
    if (!trimmed.empty()) m.label = trimmed.front();
    m.others.reserve(trimmed.size());
    for (std::size_t i = 1; i < trimmed.size(); ++i) {
        if (!trimmed[i].empty()) m.others.push_back(trimmed[i]);
    }
    const std::size_t n = m.others.size();
    m.single_short = n == 1 && m.others.front().size() < kShortCellBytes;
    if (n >= 2) {
        std::size_t bytes = 0;
        std::size_t numbers = 0;
        for (const auto other : m.others) {
            bytes += other.size();
            if (is_figure(other, kSpacedAmountSigns)) ++numbers;
        }
        m.numeric_like = static_cast<float>(bytes) / static_cast<float>(n) <= kMaxNumericMeanBytes && numbers > n / 2;
    }
    if (m.first_empty && trimmed.size() >= kMinHeaderCells && n == trimmed.size() - 1) {
        const auto capitalised = std::count_if(m.others.begin(), m.others.end(), is_capitalised);
        m.header_like = static_cast<std::size_t>(capitalised) + 1 >= n;
    }
    m.filled = count_filled(trimmed);
    return m;
}

std::size_t continuation_limit(std::size_t head_filled) {
    if (head_filled <= kFewHeadCells) return head_filled == 0 ? 0 : head_filled - 1;
    return head_filled / 2;
}

// Whether the row's text lies only in cells the row above leaves empty:
// one row whose right part sits a little lower than its left part.
bool fills_only_empty_cells(const Row& row, const Row& above) {
    bool any = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].empty()) continue;
        if (i >= above.size() || !above[i].empty()) return false;
        any = true;
    }
    return any;
}

// The number a cell starts with: its first word, when that is a row number.
std::optional<unsigned> row_number(std::string_view cell) { return row_number_of(cell.substr(0, cell.find(' '))); }

// Whether the row starts with its own number, the one after the number the
// row above starts with ("9" under "8"): a numbered row, never a
// continuation.
bool starts_with_next_row_number(std::string_view label, const Row& above) {
    if (above.empty()) return false;
    const auto number = row_number(label);
    const auto previous = row_number(above.front());
    return number && previous && *number == *previous + 1;
}

// Whether the row's filled cells, two or more, all hold one text: the
// label of a group of rows repeated over tables set side by side ("EU-12"
// over each), a row of its own.
bool repeats_one_label(const Row& row) {
    const std::string* first = nullptr;
    std::size_t filled = 0;
    for (const auto& cell : row) {
        if (cell.empty()) continue;
        if (first && cell != *first) return false;
        first = &cell;
        ++filled;
    }
    return filled >= 2;
}

bool continues_row_above(const RowMeasures& m, const Row& row, const std::vector<Row>& output) {
    if (output.size() < 2) return false;
    if (m.first_empty) {
        const bool enough_text = m.others.size() >= 2 || (m.others.size() == 1 && m.others.front().size() >= kShortCellBytes);
        if (!enough_text || m.header_like) return false;
        return !m.numeric_like || fills_only_empty_cells(row, output.back());
    }
    // A capitalised label alone in the first cell heads the group of rows
    // below it ("Age group"); a label with a figure beside it starts a row of
    // its own. Neither continues the row above.
    if (m.filled == 1 && is_capitalised(m.label)) return false;
    if (starts_with_next_row_number(m.label, output.back()) || repeats_one_label(row)) return false;
    if (std::any_of(m.others.begin(), m.others.end(), [](std::string_view other) { return is_figure(other, kSpacedAmountSigns); })) return false;
    const std::size_t prev_filled = count_filled(output.back());
    return !m.single_short && !m.numeric_like && prev_filled > m.filled &&
           m.filled <= continuation_limit(count_filled(output.front()));
}

void merge_into(Row& target, const Row& row) {
    for (std::size_t i = 0; i < row.size() && i < target.size(); ++i) {
        if (!row[i].empty()) append_cell_line(target[i], row[i]);
    }
}

void write_pipe_row(std::string& out, const Row& row) {
    out += '|';
    for (const auto& cell : row) {
        quorvane::write_plain_cell(out, cell);
        out += '|';
    }
    out += '\n';
}

TableRows pipe_table_rows(const CellGrid& cells) {
    TableRows laid;
    std::vector<Row>& output = laid.rows;
    std::vector<std::string>& footnotes = laid.footnotes;
    for (const auto& row : cells) {
        Row trimmed;
        trimmed.reserve(row.size());
        for (const auto& cell : row) trimmed.emplace_back(trim(cell));
        if (count_filled(trimmed) == 0) continue;
        if (is_footnote_row(trimmed.front())) {
            std::string line;
            for (const auto& cell : trimmed) {
                if (cell.empty()) continue;
                if (!line.empty()) line += ' ';
                line += cell;
            }
            footnotes.push_back(std::move(line));
            continue;
        }
        const RowMeasures measures = measure_row(trimmed);
        if (continues_row_above(measures, trimmed, output)) merge_into(output.back(), trimmed);
        else output.push_back(std::move(trimmed));
    }
    return laid;
}

void write_pipe_piece(std::string& out, const TableRows& piece, bool first) {
    for (std::size_t r = 0; r < piece.rows.size(); ++r) {
        write_pipe_row(out, piece.rows[r]);
        if (!first || r > 0) continue;
        out += '|';
        for (std::size_t c = 0; c < piece.rows[r].size(); ++c) out += "---|";
        out += '\n';
    }
    if (!piece.footnotes.empty()) out += '\n';
    for (const auto& line : piece.footnotes) {
        out += line;
        out += '\n';
    }
}

}  // namespace

TableRecord table_record(const DetectedTable& table) {
    TableRecord record;
    if (table.cells.empty() || table.cells.front().empty()) return record;
    if (table.toc_like) {
        for (const auto& row : table.cells) write_toc_row(record.contents, row);
        return record;
    }
    TableRows rows = pipe_table_rows(table.cells);
    if (!rows.rows.empty()) record.pieces.push_back(std::move(rows));
    return record;
}

std::string table_record_markdown(const TableRecord& record) {
    if (record.pieces.empty()) return record.contents;
    std::string out;
    for (std::size_t p = 0; p < record.pieces.size(); ++p) write_pipe_piece(out, record.pieces[p], p == 0);
    return out;
}

std::string format_table_markdown(const DetectedTable& table) { return table_record_markdown(table_record(table)); }

}  // namespace folioscope

#pragma once
// The pieces of one worksheet cell and the text it shows.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane {

// The cell types that change how a value reads (the t attribute, exactly).
enum class CellType : std::uint8_t { None, Boolean, Error, SharedString, String, InlineString, Other };

CellType cell_type_of(std::string_view t);

// From a c element's attributes.
struct CellAttributes {
    std::uint64_t row = 0;     // 0-based
    std::uint64_t column = 0;  // 0-based
    std::optional<std::uint64_t> style;
    CellType type = CellType::None;
};

// Reads r, s and t; an absent or invalid reference gives the defaults.
CellAttributes read_cell_attributes(const xml::Event& element, std::uint64_t default_row,
                                    std::uint64_t default_column);

// An attribute (by one-letter local name) as an unsigned decimal: optional
// "+", then digits only; anything else, or no attribute, gives none.
std::optional<std::uint64_t> parse_row_number(const xml::Event& element, char letter);
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

// Gathers the text of one field of a cell (value, formula or inline text).
// A single raw piece without references stays a view into the part; anything
// else is unescaped into a buffer that keeps its capacity between cells.
class TextCollector {
public:
    void clear() {
        view_ = {};
        pieces_ = 0;
        buffered_ = false;
    }
    std::expected<void, xml::XmlError> append_text(std::string_view raw);
    void append_cdata(std::string_view raw);
    std::string_view text() const { return buffered_ ? std::string_view(buffer_) : view_; }
    // True when text() points into the worksheet part itself.
    bool borrowed() const { return !buffered_; }

private:
    void start_buffer();

    std::string_view view_;
    std::string buffer_;
    std::size_t pieces_ = 0;
    bool buffered_ = false;
};

// Turns finished cells into their texts. Views it returns point into the
// part, the shared strings, static text or the grid's arena.
class CellTextWriter {
public:
    CellTextWriter(const WorkbookContext& context, bool style_aware, TextArena& arena)
        : context_(context), style_aware_(style_aware), arena_(arena) {}

    std::string_view display_text(const CellAttributes& cell, const TextCollector& value,
                                  const TextCollector& inline_text);

private:
    std::string_view stored(const TextCollector& collector);
    std::string_view stored_number(const TextCollector& value);
    std::string_view number_text(const CellAttributes& cell, const TextCollector& value);
    std::string_view styled_number(const NumberFormat& format, double x);

    const WorkbookContext& context_;
    bool style_aware_;
    TextArena& arena_;
    std::string scratch_;
};

// The formula entry of a cell: the text trimmed, one leading "=" dropped;
// none when the trimmed text is empty.
std::optional<FormulaCell> formula_entry(const CellAttributes& cell, std::string_view formula);

}  // namespace quorvane

// The XLSX writer: worksheets, one shared-string table, the workbook and its
// relationships.
#include "markdown/xlsx_writer.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/limits.hpp"

#include "writer_common.hpp"

namespace quorvane {

using namespace writer;

namespace {

constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Distinct cell texts in order of first use.
class SharedStrings {
public:
    // Gives the index by which a cell cites its text. The size before the insertion is the
    // candidate: a new text gets it and is appended, a repeated one keeps its earlier index. The
    // texts "a", "b", "a" give 0, 1, 0.
    std::size_t index_of(std::string text) {
        const auto [entry, added] = positions_.try_emplace(std::move(text), texts_.size());
        if (added) texts_.push_back(&entry->first);
        return entry->second;
    }
    std::size_t size() const { return texts_.size(); }
    const std::string& text(std::size_t index) const { return *texts_[index]; }

private:
    // Owns the texts. A copy of the object would still point at the keys of the original, so pass
    // it by reference.
    std::unordered_map<std::string, std::size_t> positions_;
    std::vector<const std::string*> texts_;  // keys of positions_, which never move
};

using FormulaMap = std::unordered_map<std::string, std::string>;
// The formulas no written cell has taken yet, by row number and column index.
using FormulaPlaces = std::map<std::uint64_t, std::map<std::size_t, std::string>>;

// State of one worksheet while its rows are built. The string table is shared by the sheets of the
// workbook; the rest starts anew for each sheet.
struct SheetWriter {
    std::string rows;
    // The row last opened or skipped, counted from 1; 0 before the first.
    std::uint64_t row_number = 0;
    // Keyed by cell reference ("B3"). Entries stay after use; `unplaced` tells which are still to
    // be written.
    FormulaMap formulas;
    SharedStrings& strings;
    FormulaPlaces unplaced;
};

// The largest row and column a worksheet has (row 1048576, column XFD).
constexpr std::uint64_t kLastRow = 1048576;
constexpr std::size_t kLastColumn = 16384;

struct CellPlace {
    std::uint64_t row;
    std::size_t column;  // 0-based
};

// The row and column of a reference in upper-case letters and a row number
// without leading zero ("U13"); none for any other text and past the last
// row or column.
std::optional<CellPlace> cell_place(std::string_view reference) {
    // The letters form a base-26 number with digits 1 to 26: "XFD" gives 24, then 24 * 26 + 6 =
    // 630, then 630 * 26 + 4 = 16384, the last column. Testing the limit inside the loop keeps
    // long input from overflowing.
    std::size_t i = 0;
    std::size_t column = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
        column = column * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
        if (column > kLastColumn) return std::nullopt;
    }
    // A leading zero is refused because write_cell finds formulas by their exact reference: "A01"
    // would be placed at A1, yet the lookup of "A1" would miss it. It also keeps the row at 1 or
    // more.
    if (i == 0 || i == reference.size() || reference[i] == '0') return std::nullopt;
    std::uint64_t row = 0;
    for (; i < reference.size(); ++i) {
        if (reference[i] < '0' || reference[i] > '9') return std::nullopt;
        row = row * 10 + static_cast<std::uint64_t>(reference[i] - '0');
        if (row > kLastRow) return std::nullopt;
    }
    return CellPlace{row, column - 1};
}

// Joins the paragraphs with line feeds, none after the last. A cell without content gives an empty
// text, for which write_cell writes an element without a value.
std::string cell_text(const TableCell& cell) {
    std::string text;
    for (std::size_t i = 0; i < cell.content.size(); ++i) {
        if (i > 0) text += '\n';
        text += paragraph_text(cell.content[i]);
    }
    return text;
}

// Leaves the start tag open, so the caller must end it, either as an empty element or before a
// value. An empty `type` omits the attribute, and the cell then counts as a number.
void open_cell(std::string& out, std::string_view reference, std::string_view type) {
    out += R"(<c r=")";
    out += reference;
    out += '"';
    if (!type.empty()) {
        out += R"( t=")";
        out += type;
        out += '"';
    }
}

// Writes the formula with `text` as its stored result. A text that is no number, the empty one
// included, is typed "str": the string stands in the cell itself and takes no entry in the shared
// table.
void write_formula_cell(std::string& out, std::string_view reference, std::string_view formula,
                        const std::string& text) {
    const bool number = xlsx_is_number_text(text);
    open_cell(out, reference, number ? "" : "str");
    out += "><f>";
    // The file format holds formulas without the equals sign: "=SUM(A1:A3)" is written as
    // "SUM(A1:A3)".
    if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
    append_text(out, formula);
    out += "</f><v>";
    append_text(out, text);
    out += "</v></c>";
}

// Writes one cell of the open row; `column` counts from 0. A formula for the cell comes first and
// takes the text as its result. Otherwise the text decides: empty, number ("12.5") or shared
// string ("007", whose leading zero a number would lose).
void write_cell(SheetWriter& sheet, std::size_t column, std::string text) {
    const std::string reference = xlsx_column_letters(column) + std::to_string(sheet.row_number);
    std::string& out = sheet.rows;
    if (!sheet.formulas.empty()) {
        if (const auto found = sheet.formulas.find(reference); found != sheet.formulas.end()) {
            write_formula_cell(out, reference, found->second, text);
            // The formula has its cell now. Left in `unplaced`, it would be written a second time
            // when the row closes.
            if (auto row = sheet.unplaced.find(sheet.row_number); row != sheet.unplaced.end()) {
                row->second.erase(column);
                if (row->second.empty()) sheet.unplaced.erase(row);
            }
            return;
        }
    }
    if (text.empty()) {
        open_cell(out, reference, "");
        out += "/>";
    } else if (xlsx_is_number_text(text)) {
        open_cell(out, reference, "");
        out += "><v>";
        // Needs no escaping: a number text has only digits, signs, a point and an exponent letter.
        out += text;
        out += "</v></c>";
    } else {
        open_cell(out, reference, "s");
        out += "><v>";
        append_number(out, sheet.strings.index_of(std::move(text)));
        out += "</v></c>";
    }
}

// Formula cells of their own, in column order, for the formulas of one row
// that no written cell took.
void write_unplaced_cells(SheetWriter& sheet, FormulaPlaces::iterator row) {
    // The references were copied from the keys of `formulas`, so at() finds each of them.
    for (const auto& [column, reference] : row->second) {
        write_formula_cell(sheet.rows, reference, sheet.formulas.at(reference), std::string());
    }
    // Invalidates `row`, so callers must not use it afterwards. The loop in write_unplaced_rows
    // relies on this erasure to advance and to end.
    sheet.unplaced.erase(row);
}

// Rows holding only such formula cells, for every row before `before`.
void write_unplaced_rows(SheetWriter& sheet, std::uint64_t before) {
    while (!sheet.unplaced.empty() && sheet.unplaced.begin()->first < before) {
        sheet.rows += R"(<row r=")";
        append_number(sheet.rows, sheet.unplaced.begin()->first);
        sheet.rows += R"(">)";
        write_unplaced_cells(sheet, sheet.unplaced.begin());
        sheet.rows += "</row>";
    }
}

// Rows must stand in ascending order, so formula rows that were passed over come out before the
// new row starts. With tables in rows 1 to 3 and from 5 on, a formula in B4 is written when row 5
// opens.
void open_row(SheetWriter& sheet) {
    ++sheet.row_number;
    write_unplaced_rows(sheet, sheet.row_number);
    sheet.rows += R"(<row r=")";
    append_number(sheet.rows, sheet.row_number);
    sheet.rows += R"(">)";
}

// What is left for this row lies to the right of its written cells, since write_cell took the
// formulas of the columns it passed. Appending the rest here therefore keeps the columns
// ascending.
void close_row(SheetWriter& sheet) {
    if (auto row = sheet.unplaced.find(sheet.row_number); row != sheet.unplaced.end()) {
        write_unplaced_cells(sheet, row);
    }
    sheet.rows += "</row>";
}

void write_table(SheetWriter& sheet, const Table& table) {
    // Synthetic headers are not written, and the first data row takes their place. sheet_extent
    // repeats this condition; the two must agree or the size check counts other rows than are
    // written.
    if (!table.headers.empty() && !table.synthetic_headers) {
        open_row(sheet);
        for (std::size_t column = 0; column < table.headers.size(); ++column) {
            write_cell(sheet, column, table.headers[column]);
        }
        close_row(sheet);
    }
    for (const TableRow& row : table.rows) {
        open_row(sheet);
        // Short rows are not padded here: only the cells present are written.
        for (std::size_t column = 0; column < row.size(); ++column) write_cell(sheet, column, cell_text(row[column]));
        close_row(sheet);
    }
}

std::string worksheet_part(const Sheet& sheet, SharedStrings& strings) {
    SheetWriter writer{{}, 0, {}, strings, {}};
    // When two formulas name the same cell, the later one wins.
    for (const FormulaCell& formula : sheet.formulas) writer.formulas.insert_or_assign(formula.cell_ref, formula.formula);
    // A formula keeps its cell when the tables do not reach it (a sheet whose
    // cells began below row 1 is written from row 1): a cell of its own holds
    // it, without a value. References that name no cell are dropped.
    for (const auto& [reference, formula] : writer.formulas) {
        // Must be complete before the first table is written, because open_row, write_cell and
        // close_row consume it.
        if (const auto place = cell_place(reference)) writer.unplaced[place->row][place->column] = reference;
    }
    for (std::size_t i = 0; i < sheet.tables.size(); ++i) {
        // After a table ending in row 3 this gives 4, and open_row moves on to 5.
        if (i > 0) ++writer.row_number;  // one empty row between two tables
        write_table(writer, sheet.tables[i]);
    }
    // Writes the formulas below the last table. cell_place admits no row past kLastRow, so this
    // bound leaves none behind.
    write_unplaced_rows(writer, kLastRow + 1);
    std::string out(kXmlDeclaration);
    out += R"(<worksheet xmlns=")";
    out += kSpreadsheetNamespace;
    out += R"("><sheetData>)";
    out += writer.rows;
    out += "</sheetData></worksheet>";
    return out;
}

// Cells cite a text by its position in this list, so the order must stay that of the indexes given
// out by index_of.
std::string shared_strings_part(const SharedStrings& strings) {
    std::string out(kXmlDeclaration);
    out += R"(<sst xmlns=")";
    out += kSpreadsheetNamespace;
    out += R"(" count=")";
    append_number(out, strings.size());
    out += R"(" uniqueCount=")";
    append_number(out, strings.size());
    out += R"(">)";
    for (std::size_t i = 0; i < strings.size(); ++i) {
        out += "<si><t>";
        append_text(out, strings.text(i));
        out += "</t></si>";
    }
    out += "</sst>";
    return out;
}

// Sheet i gets the relationship id i + 1, which must match the ids write_xlsx assigns to the
// worksheet parts. The names are expected to be valid and distinct already; here they are only
// escaped.
std::string workbook_part(const std::vector<std::string>& names) {
    std::string out(kXmlDeclaration);
    out += R"(<workbook xmlns=")";
    out += kSpreadsheetNamespace;
    out += R"(" xmlns:r=")";
    out += kRelationshipsNamespace;
    out += R"("><sheets>)";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += R"(<sheet name=")";
        append_attr(out, names[i]);
        out += R"(" sheetId=")";
        append_number(out, i + 1);
        out += R"(" r:id="rId)";
        append_number(out, i + 1);
        out += R"("/>)";
    }
    out += "</sheets></workbook>";
    return out;
}

// Relative to the "xl/" folder, as the workbook's relationships need it; write_xlsx adds the
// folder for the part name.
std::string worksheet_name(std::size_t number) { return "worksheets/sheet" + std::to_string(number) + ".xml"; }

// Passes success through and turns a failure of the package writer into a document error, so that
// the write steps in write_xlsx report alike.
std::expected<void, PackageError> checked(std::expected<void, PackageError> result) {
    if (!result) return std::unexpected(as_document_error(std::move(result.error())));
    return {};
}

// Spreadsheet applications refuse a workbook without worksheets: a document
// without sheets gets one empty sheet.
const std::vector<Sheet>& written_sheets(const DocumentIr& document) {
    // Static because a reference to it is returned and must outlive the call.
    static const std::vector<Sheet> kOneEmptySheet = {Sheet{"Sheet1", {}, {}, {}}};
    return document.sheets.empty() ? kOneEmptySheet : document.sheets;
}

// What a worksheet can hold: 1,048,576 rows, 16,384 columns (A to XFD), and
// the cell budget. A sheet past any is refused before the package is built.
constexpr std::uint64_t kWorksheetRows = 1'048'576;
// These limits equal kLastRow and kLastColumn, which bound the formula references; keep the pairs
// equal.
constexpr std::uint64_t kWorksheetColumns = 16'384;

struct SheetExtent {
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint64_t cells = 0;  // rows of each table padded to its widest row
};

// The rows, columns and cells worksheet_part writes for `sheet`.
SheetExtent sheet_extent(const Sheet& sheet) {
    SheetExtent extent;
    for (std::size_t i = 0; i < sheet.tables.size(); ++i) {
        const Table& table = sheet.tables[i];
        if (i > 0) ++extent.rows;  // the empty row between two tables
        std::uint64_t rows = table.rows.size();
        std::uint64_t width = 0;
        if (!table.headers.empty() && !table.synthetic_headers) {
            ++rows;
            width = table.headers.size();
        }
        // Tables stand below one another, so rows add up while the widest table sets the columns.
        // A header of 3 cells over rows of 2 and 4 cells counts as 3 rows, 4 columns and 3 * 4 =
        // 12 cells, though 9 are written.
        for (const TableRow& row : table.rows) width = std::max<std::uint64_t>(width, row.size());
        extent.rows += rows;
        extent.columns = std::max(extent.columns, width);
        extent.cells += rows * width;
    }
    return extent;
}

// A sheet exactly at a limit still fits. The first limit exceeded, in the order rows, columns,
// cells, names the error.
std::expected<void, PackageError> check_sheet_fits(const Sheet& sheet) {
    const SheetExtent extent = sheet_extent(sheet);
    if (extent.rows > kWorksheetRows)
        return std::unexpected(PackageError::xml("worksheet too large: " + std::to_string(extent.rows) + " rows"));
    if (extent.columns > kWorksheetColumns)
        return std::unexpected(PackageError::xml("worksheet too large: " + std::to_string(extent.columns) + " columns"));
    if (extent.cells > limits::table_cells)
        return std::unexpected(PackageError::xml("worksheet too large: " + std::to_string(extent.cells) + " cells"));
    return {};
}

}  // namespace

std::expected<ByteBuffer, PackageError> write_xlsx(const DocumentIr& document) {
    const std::vector<Sheet>& sheets = written_sheets(document);
    // Checks every sheet first, so an oversized one fails before any worksheet text is built.
    for (const Sheet& sheet : sheets) {
        if (auto fits = check_sheet_fits(sheet); !fits) return std::unexpected(fits.error());
    }
    PackageWriter writer = start_package();
    writer.add_override("/xl/workbook.xml",
                        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    SharedStrings strings;
    std::vector<Relationship> relationships;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::size_t number = i + 1;
        const std::string part = "xl/" + worksheet_name(number);
        writer.add_override("/" + part, kWorksheetType);
        // worksheet_part also adds the sheet's texts to `strings`, so the sheets must be built
        // before the shared-string part below.
        if (auto done = checked(writer.write_part(part, worksheet_part(sheets[i], strings))); !done) {
            return std::unexpected(done.error());
        }
        relationships.push_back(
            Relationship{relationship_id(number), relationship_type("worksheet"), worksheet_name(number), std::nullopt});
    }
    // Takes the first id after the sheets: with two sheets, rId1 and rId2 are worksheets and rId3
    // is the string table.
    relationships.push_back(Relationship{relationship_id(sheets.size() + 1), relationship_type("sharedStrings"),
                                         "sharedStrings.xml", std::nullopt});
    writer.add_override("/xl/sharedStrings.xml",
                        "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
    if (auto done = checked(writer.write_part("xl/sharedStrings.xml", shared_strings_part(strings))); !done) {
        return std::unexpected(done.error());
    }
    // The names come from the same list as the parts, one for each sheet in order, so name i
    // belongs to worksheet i + 1.
    if (auto done = checked(writer.write_part("xl/workbook.xml", workbook_part(xlsx_valid_sheet_names(sheets))));
        !done) {
        return std::unexpected(done.error());
    }
    if (auto done = checked(writer.write_part_relationships("xl/workbook.xml", relationships)); !done) {
        return std::unexpected(done.error());
    }
    // Takes over the writer, so no part can be added after this. The result carries bytes, which
    // checked() cannot pass on, hence the separate error conversion.
    auto bytes = finish_package(std::move(writer), "xl/workbook.xml");
    if (!bytes) return std::unexpected(as_document_error(std::move(bytes.error())));
    return std::move(*bytes);
}

}  // namespace quorvane

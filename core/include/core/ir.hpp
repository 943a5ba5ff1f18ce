#pragma once
// The document IR: the one in-memory form every input format is read into.
//
// All records are plain values forming a tree: each record owns its texts and
// lists, nothing is shared and nothing points back up. Every text holds valid
// UTF-8. Lists keep the order in which the producer appended their elements.
// Field order is the order of the members in the JSON form (core/ir_json.hpp).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane {

enum class DocumentKind : std::uint8_t { Xlsx, Docx, Pptx, Pdf };  // CSV input yields Xlsx

enum class PdfClassification : std::uint8_t { TextBased, Scanned, ImageBased, Mixed };

// A text-to-text map of document properties. Keys are unique (inserting a key
// again replaces its value); the order of the entries carries no meaning.
using PropertyMap = std::map<std::string, std::string, std::less<>>;

struct DocumentProperties {
    PropertyMap core;    // core property part (or the title and diagnostics of a PDF)
    PropertyMap app;     // extended property part
    PropertyMap custom;  // custom property part (or what the CSV reader records)

    bool operator==(const DocumentProperties&) const = default;
};

struct Hyperlink {
    std::string display;                // the text shown
    std::string target;                 // where the link points
    std::optional<std::string> rel_id;  // the package relationship that gave the target

    bool operator==(const Hyperlink&) const = default;
};

// An inline is plain text (the std::string alternative, "Text" in JSON) or a link.
using Inline = std::variant<std::string, Hyperlink>;

struct Paragraph {
    std::vector<Inline> inlines;

    bool operator==(const Paragraph&) const = default;
};

struct TableCell {
    std::vector<Paragraph> content;

    bool operator==(const TableCell&) const = default;
};

using TableRow = std::vector<TableCell>;

struct Table {
    std::optional<std::string> caption;
    std::vector<std::string> headers;  // column names
    std::vector<TableRow> rows;        // every row holds headers.size() cells
    bool synthetic_headers = false;    // true when headers are the Col1..ColN names

    bool operator==(const Table&) const = default;
};

// A horizontal rule between blocks; it carries no data.
struct Separator {
    bool operator==(const Separator&) const = default;
};

using Block = std::variant<Paragraph, Table, Separator>;

struct Comment {
    std::string id;
    std::string author;
    std::string text;

    bool operator==(const Comment&) const = default;
};

struct FormulaCell {
    std::string cell_ref;  // A1-style reference, e.g. "B3"
    std::string formula;

    bool operator==(const FormulaCell&) const = default;
};

struct Sheet {
    std::string name;
    std::vector<Table> tables;
    std::vector<FormulaCell> formulas;
    std::vector<Hyperlink> hyperlinks;

    bool operator==(const Sheet&) const = default;
};

struct Slide {
    std::uint64_t number = 0;  // 1-based position of the slide
    std::optional<std::string> title;
    std::vector<Block> blocks;
    std::optional<std::vector<Paragraph>> notes;
    std::vector<Comment> comments;

    bool operator==(const Slide&) const = default;
};

// One part of a word-processing document: the body, a header or footer part,
// the footnotes or the endnotes.
struct Section {
    std::string name;
    std::vector<Block> blocks;
    std::vector<Comment> comments;

    bool operator==(const Section&) const = default;
};

struct PdfPage {
    std::uint64_t number = 0;  // 1-based
    std::string markdown;

    bool operator==(const PdfPage&) const = default;
};

struct PdfDiagnostics {
    PdfClassification classification = PdfClassification::TextBased;
    float confidence = 0.0f;  // 0 to 1
    std::uint64_t page_count = 0;
    std::vector<std::uint64_t> pages_needing_ocr;  // 1-based page numbers
    bool has_encoding_issues = false;

    bool operator==(const PdfDiagnostics&) const = default;
};

struct PdfContent {
    std::vector<PdfPage> pages;
    PdfDiagnostics diagnostics;

    bool operator==(const PdfContent&) const = default;
};

struct DocumentIr {
    DocumentKind kind = DocumentKind::Xlsx;
    std::optional<DocumentProperties> properties;
    std::vector<Sheet> sheets;      // spreadsheet and CSV documents
    std::vector<Slide> slides;      // presentations
    std::vector<Section> sections;  // word-processing documents
    std::optional<PdfContent> pdf;  // PDF documents

    bool operator==(const DocumentIr&) const = default;
};

// The variant names, as the JSON form spells them ("Xlsx", "TextBased", ...).
std::string_view document_kind_name(DocumentKind kind);
std::string_view pdf_classification_name(PdfClassification classification);

// The synthetic column names "Col1" .. "Col<count>"; empty for 0.
std::vector<std::string> default_column_names(std::size_t count);

// The text a paragraph shows: its texts and link display texts, in order.
std::string paragraph_text(const Paragraph& paragraph);

// A cell holding one paragraph with one text inline.
TableCell text_table_cell(std::string_view text);

// A cell holding one paragraph with one empty text inline: what readers pad
// short rows with.
TableCell empty_table_cell();

// Builds a table from source rows that have no header row of their own: N is
// the cell count of the widest row (at least 1), headers are Col1..ColN,
// synthetic_headers is set, every row (the first included) is a data row,
// shorter rows are padded at their end with empty cells, and no rows at all
// give one row of one empty cell.
Table table_with_synthetic_headers(std::vector<TableRow> rows);

// The number of cells `rows` hold once padded as above (rows x widest row,
// at least 1), so a reader can check limits::table_cells before padding.
std::uint64_t padded_cell_count(const std::vector<TableRow>& rows);

// The document the IR-JSON and Docling paths give for CSV input read as a bare
// workbook: kind Xlsx, no properties, one empty sheet "Sheet1".
DocumentIr empty_csv_workbook();

}  // namespace quorvane

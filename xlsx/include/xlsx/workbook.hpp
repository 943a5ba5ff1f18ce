#pragma once
// The workbook level of a spreadsheet package: shared strings, number formats
// of the cell styles and the date system (the reading context every worksheet
// needs), the list of worksheets, the flat document-property parts and the
// sheet names.
//
//   auto package = open_package(bytes);
//   auto context = load_workbook_context(*package);   // once per package
//   auto sheets = read_workbook_sheets(*package);     // name and part path, in order
//   for (const SheetRef& sheet : *sheets) read_worksheet(*package, sheet.path, *context, ...);
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "core/xml.hpp"
#include "xlsx/number_format.hpp"

namespace quorvane {

// The shared-strings table: one text per `si`, stored back to back.
class SharedStrings {
public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    void push_back(std::string_view text) {
        text_.append(text);
        ends_.push_back(text_.size());
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// Built once per package and read-only afterwards; worksheets of the package
// share it (their grids keep the shared strings alive).
struct WorkbookContext {
    std::shared_ptr<const SharedStrings> shared_strings = std::make_shared<SharedStrings>();
    NumberFormatCodes num_fmts;         // custom formats: numFmtId to formatCode
    std::vector<std::uint32_t> cell_xfs;  // numFmtId of each cellXfs/xf, in order
    std::vector<NumberFormat> formats;  // the classification of each cell_xfs entry
    bool date1904 = false;

    // The number format of a cell style index, or none for an unknown index.
    std::optional<NumberFormat> format_of_style(std::uint64_t style) const;
    // The same without a copy: the classified format of the style, or null
    // for a style that formats has no entry for (the caller then asks
    // format_of_style).
    const NumberFormat* classified_format(std::uint64_t style) const {
        return style < formats.size() ? &formats[style] : nullptr;
    }
};

// One worksheet: its name and its part name (e.g. "xl/worksheets/sheet1.xml").
struct SheetRef {
    std::string name;
    std::string path;
};

std::expected<WorkbookContext, PackageError> load_workbook_context(Package& package);

// The sheets of "xl/workbook.xml" in workbook order; a missing workbook part
// is an error, and so is a sheet whose relationship id names no relationship.
std::expected<std::vector<SheetRef>, PackageError> read_workbook_sheets(Package& package);

// The core and extended properties keyed by qualified element names
// ("dc:title"); missing parts give empty maps.
std::expected<DocumentProperties, PackageError> read_workbook_properties(Package& package);

// The sheet names of "xl/workbook.xml" (none when the part is missing); XML
// errors end the list quietly.
std::expected<std::vector<std::string>, PackageError> read_sheet_names(Bytes package_bytes);
std::expected<std::vector<std::string>, PackageError> read_sheet_names(Package& package);

// The value of the first attribute with this local name, unescaped (raw with
// invalid UTF-8 replaced when unescaping fails).
std::optional<std::string> attribute_by_name(const xml::Event& element, std::string_view local);
// "numFmtId" as an unsigned 32-bit decimal (optional "+"), or none.
std::optional<std::uint32_t> parse_num_fmt_id(const xml::Event& element);

}  // namespace quorvane

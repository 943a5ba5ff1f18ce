#pragma once
// Renaming a worksheet in "xl/workbook.xml" and rewriting the references to
// it in defined names, cell formulas and chart formulas.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_result.hpp"
#include "patch/records.hpp"
#include "patch/text_replace.hpp"

namespace quorvane::patch {

std::expected<void, PatchError> rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report);

struct RewrittenFormula {
    std::string text;
    std::size_t count = 0;
};

// Rewrites every reference "from!" or "'from'!" to the new name. String
// literals and references into other workbooks ("[1]Sheet1!A1") are left
// alone.
RewrittenFormula rewrite_sheet_refs(std::string_view formula, std::string_view from, std::string_view to);

// The name as a reference writes it: bare when a formula reads it back as a
// sheet name, otherwise in apostrophes with inner apostrophes doubled.
std::string quote_sheet_name(std::string_view name);

bool is_worksheet_part(std::string_view name);
std::vector<std::string> worksheet_part_names(const std::vector<std::string>& names);
std::vector<std::string> formula_part_names(const std::vector<std::string>& names);

// One sheet element of the workbook: the attribute text around its name.
struct SheetElement {
    std::size_t start;
    std::size_t end;
    std::string_view before_name;  // after "<sheet", up to "name=\""
    std::string_view name;         // the attribute value as written
    std::string_view after_name;   // after the closing quote, up to "/>"
};
std::vector<SheetElement> find_sheet_elements(std::string_view workbook);
std::string sheet_element_text(const SheetElement& element, std::string_view escaped_name);

}  // namespace quorvane::patch

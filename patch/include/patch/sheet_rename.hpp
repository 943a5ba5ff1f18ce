#pragma once
// Renaming a worksheet in "xl/workbook.xml" and rewriting the references to
// it in defined names, cell formulas and chart formulas.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_result.hpp"
#include "patch/records.hpp"
#include "patch/text_replace.hpp"

namespace quorvane::patch {

std::expected<void, PatchError> rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report);

// The name a sheet gets, and how many replacements made it (0: unchanged).
struct NewSheetName {
    std::string name;
    std::size_t count = 0;
};
using SheetNamer = std::function<NewSheetName(std::string_view)>;

// Renames every sheet of the workbook that `new_name` changes, all at once:
// the new names are checked together (sheet_name_fault, no two equal under
// Unicode case folding) and nothing is written when one fails. With
// `update_references`, formulas naming the renamed sheets follow them. When
// no sheet changes, the error is "text not found" for `not_found`.
std::expected<void, PatchError> rename_sheets_in_workbook(PartMap& parts, const SheetNamer& new_name,
                                                          bool update_references, PatchReport& report,
                                                          std::string_view not_found);

// Why a name cannot be a sheet's new name, or none: empty, characters XML
// cannot store, more than 31 UTF-16 units, any of []:*?/\, or an apostrophe
// at either end.
std::optional<std::string_view> sheet_name_fault(std::string_view name);

// The sheet names after a rename are valid: each of `changed` has no fault
// and no other name of `names` equals it under full Unicode case folding.
std::expected<void, PatchError> check_sheet_names(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& changed);

struct SheetNameChange {
    std::string from;
    std::string to;
};

struct RewrittenFormula {
    std::string text;
    std::size_t count = 0;
};

// Rewrites every reference "from!" or "'from'!" to the new name. String
// literals and references into other workbooks ("[1]Sheet1!A1") are left
// alone.
RewrittenFormula rewrite_sheet_refs(std::string_view formula, std::string_view from, std::string_view to);
// The same for several renames at once; in "first:last!" (quoted or not) each
// end is renamed, and the range is quoted as a whole when an end needs it.
RewrittenFormula rewrite_sheet_refs(std::string_view formula, const std::vector<SheetNameChange>& changes);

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
    std::string_view tag;          // "sheet" or "x:sheet", as written
    std::string_view before_name;  // after "<sheet", up to "name=\""
    std::string_view name;         // the attribute value as written
    std::string_view after_name;   // after the closing quote, up to "/>"
};
std::vector<SheetElement> find_sheet_elements(std::string_view workbook);
std::string sheet_element_text(const SheetElement& element, std::string_view escaped_name);

}  // namespace quorvane::patch

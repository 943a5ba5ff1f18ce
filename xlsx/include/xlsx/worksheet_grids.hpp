#pragma once
// The grids of a workbook's sheets, read in sheet order for one call. Several
// sheet entries may name one worksheet part: it is parsed once, and its grid
// is kept only until the last sheet that names it has been taken. The
// worksheet XML parsed for one call counts each distinct part once against
// limits::package_bytes; past it the call fails with "worksheets too large".
// Both spreadsheet roads (tables JSON and Markdown) read through this, so
// they accept and refuse the same workbooks.
//
//   WorksheetGrids grids(package, sheets, context, style_aware);
//   for (std::size_t i = 0; i < sheets.size(); ++i) {
//       auto grid = grids.take(i);   // SheetGrid&, valid until the next take
//       ...
//   }
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane {

class WorksheetGrids {
public:
    WorksheetGrids(Package& package, const std::vector<SheetRef>& sheets, const WorkbookContext& context,
                   bool style_aware_values);

    // The grid of sheet `index`; indices are taken in increasing order. A
    // grid shared with a later sheet may have been changed by the caller
    // (trimmed) before it is handed out again.
    std::expected<std::reference_wrapper<SheetGrid>, PackageError> take(std::size_t index);

private:
    std::expected<void, PackageError> count_parsed(std::string_view path);

    Package& package_;
    const std::vector<SheetRef>& sheets_;
    const WorkbookContext& context_;
    bool style_aware_values_;
    std::unordered_map<std::string, std::size_t> last_use_;  // part name to its last sheet index
    std::unordered_map<std::string, SheetGrid> kept_;        // grids a later sheet still needs
    std::optional<SheetGrid> current_;                       // the grid handed out last
    std::uint64_t parsed_bytes_ = 0;
};

}  // namespace quorvane

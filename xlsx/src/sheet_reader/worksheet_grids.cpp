/*
 * Hands out the grid of one sheet after another and parses a part once even if several sheets name
 * it. The constructor records the last index that uses each path, and take() stores a grid in
 * kept_ while a later sheet needs it, otherwise in current_. Indices must therefore be taken in
 * ascending order, and a grid in current_ lasts only until the next take(). Every parse first adds
 * the part's size to a running total, which fails once it passes the package limit.
 */
#include "xlsx/worksheet_grids.hpp"

#include "core/limits.hpp"

namespace quorvane {

WorksheetGrids::WorksheetGrids(Package& package, const std::vector<SheetRef>& sheets, const WorkbookContext& context,
                               bool style_aware_values)
    : package_(package), sheets_(sheets), context_(context), style_aware_values_(style_aware_values) {
    for (std::size_t i = 0; i < sheets_.size(); ++i) last_use_[sheets_[i].path] = i;
}

std::expected<void, PackageError> WorksheetGrids::count_parsed(std::string_view path) {
    auto bytes = read_part_bytes(package_, path);
    if (!bytes) return std::unexpected(as_document_error(std::move(bytes.error())));
    if (*bytes) parsed_bytes_ += (**bytes)->size();
    if (parsed_bytes_ <= limits::package_bytes) return {};
    return std::unexpected(PackageError::xml("worksheets too large: " + std::to_string(parsed_bytes_) +
                                           " bytes of worksheet XML to read"));
}

std::expected<std::reference_wrapper<SheetGrid>, PackageError> WorksheetGrids::take(std::size_t index) {
    current_.reset();  // the previous sheet's grid, unless a later sheet keeps it
    const std::string& path = sheets_[index].path;
    const bool needed_later = last_use_.at(path) > index;
    if (auto kept = kept_.find(path); kept != kept_.end()) {
        if (needed_later) return std::ref(kept->second);
        // Last use of this path: the grid leaves the map, so the next call frees it.
        current_ = std::move(kept->second);
        kept_.erase(kept);
        return std::ref(*current_);
    }
    if (auto counted = count_parsed(path); !counted) return std::unexpected(std::move(counted.error()));
    auto grid = read_worksheet(package_, path, context_, style_aware_values_);
    if (!grid) return std::unexpected(std::move(grid.error()));
    if (needed_later) return std::ref(kept_.emplace(path, std::move(*grid)).first->second);
    current_ = std::move(*grid);
    return std::ref(*current_);
}

}  // namespace quorvane

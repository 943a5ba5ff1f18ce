/*
 * Moves the caller's lists into one record and adds a flag derived from the cells.
 */
#include "tables/detected_table.hpp"

#include <utility>

#include "tables/table_validators.hpp"

namespace folioscope {

DetectedTable new_detected_table(std::vector<float> columns, std::vector<float> rows, CellGrid cells,
                                 std::vector<std::size_t> item_indices) {
    // Computed first, since the cells are moved away below.
    const bool toc = is_toc_like(cells);
    return DetectedTable{std::move(columns), std::move(rows), std::move(cells), std::move(item_indices),
                         toc};
}

}  // namespace folioscope

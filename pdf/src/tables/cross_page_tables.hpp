#pragma once
// Tables that go on over following pages: the single pipe table of each run
// of consecutive table-only pages joined into the first page's table.
#include <cstdint>
#include <unordered_set>

#include "tables/table_filing.hpp"

namespace folioscope {

// Joins the single pipe table of each run of consecutive table-only pages
// with equal column counts into the table record of the run's first page,
// before any of them is written. A continuing table loses its first row
// only when that row repeats the header row.
void continue_cross_page_tables(FiledTablesByPage& tables, const std::unordered_set<std::uint32_t>& table_only_pages);

}  // namespace folioscope

#pragma once
// Text that never appears in a content stream: the targets of link
// annotations and the values of interactive form fields, as text items.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/page_records.hpp"
#include "content/record_budget.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// Page object id to 1-based page number, over all pages of the document.
using PageObjectMap = std::unordered_map<ObjectId, std::uint32_t, ObjectIdHash>;

PageObjectMap build_page_object_map(const Document& document);

// The URI links of one page, in annotation order: items of kind Link at the
// annotation's rectangle (width and height keep their sign). Each link is
// charged to `budget`; the page's links stop once it is spent.
std::vector<TextItem> collect_page_links(const Document& document, ObjectId page, std::uint32_t page_number,
                                         RecordBudget* budget = nullptr);

// The filled-in fields of the document's interactive form, depth first in
// field order: "full.name: value" items of kind FormField. Field trees that
// loop back or nest deeper than the graph-depth limit are cut there. Each
// field is charged to `budget`; the walk stops once it is spent.
std::vector<TextItem> collect_document_form_fields(const Document& document, const PageObjectMap& pages,
                                                   RecordBudget* budget = nullptr);

}  // namespace folioscope

#pragma once
// The body size the table passes judge a page's text by.
#include "layout/body_font.hpp"

namespace folioscope {

// The document's body size, or the page's own when the page is set mostly
// in one larger size (a typed appendix in a larger fixed-pitch font after
// pages of smaller print): measured against the document's size, all the
// page's text would read as headings and none as a table's body.
float page_body_size(const PageTextSizes& page, float document_body_size);

}  // namespace folioscope

#pragma once
// The content-stream interpreter of one page: follows the graphics state
// (the text state included) through the page's operations, decodes every
// shown string, walks the form XObjects it paints with the same rules (a
// form differs only by its matrix, its resources, its depth below the page
// and the page's form budget), hands path operators of the page and its
// forms to the path collector, and assembles the runs into words.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "fonts/font_cache.hpp"
#include "content/form_xobjects.hpp"
#include "content/page_records.hpp"
#include "fonts/font_decoders.hpp"
#include "reader/reader.hpp"

namespace folioscope {

struct PageContent {
    std::vector<TextItem> items;  // the page's words
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
    bool gid_names = false;  // some font's Differences name "gid" glyphs
    // Runs of fonts whose codes nothing verifies read as signs and were dropped.
    bool unreadable_font_runs = false;
    bool rotated = false;    // the page was turned by 90 degrees before word assembly
    // Damaged content, read as far as it could be: its first fault.
    std::optional<std::string> content_fault;
};

// Interprets one page. `forms` keeps the set-ups of the forms met so far and
// `font_cache` the facts of the fonts (each one cache per document and
// thread). Damaged content is read as far as it can be and flags the page
// `content_fault`. A page with more operations than the limit comes back empty.
// Each run is charged to `budget` as it is made; once it is spent the walk
// stops.
std::expected<PageContent, quorvane::InspectError> interpret_page_content(
    const Document& document, ObjectId page, std::uint32_t page_number, const FontDecoderTable& table,
    bool include_invisible, const BcmapsDir& bcmaps, FormCache& forms,
    FontCache& font_cache, RecordBudget* budget = nullptr);

// The raw runs of a page in content order, before rotation and word
// assembly, with the orientation counts; for tests of the walk itself.
struct PageRuns {
    std::vector<TextItem> runs;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
    std::uint32_t upright_runs = 0;
    std::uint32_t rotated_runs = 0;
    std::uint32_t upside_down_runs = 0;  // of the upright ones: reading right to left, upside down
    std::uint32_t downward_runs = 0;     // of the rotated ones: reading down the page
    bool gid_names = false;
    bool unreadable_font_runs = false;  // runs of unverified fonts read as signs and were dropped
    std::optional<std::string> content_fault;  // damaged content: its first fault
};

std::expected<PageRuns, quorvane::InspectError> walk_page_content(const Document& document, ObjectId page,
                                                                  std::uint32_t page_number,
                                                                  const FontDecoderTable& table,
                                                                  bool include_invisible, const BcmapsDir& bcmaps,
                                                                  FormCache& forms, FontCache& font_cache,
                                                                  RecordBudget* budget = nullptr);

// Turns a page whose runs mostly read up, down or upside down into the
// upright frame when the counts call for it; true when it did.
bool turn_rotated_page(PageRuns& runs);

}  // namespace folioscope

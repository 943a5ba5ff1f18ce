#include "writer/pdf_to_markdown.hpp"

#include <algorithm>
#include <iterator>
#include <span>
#include <unordered_set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/body_font.hpp"
#include "layout/reading_order.hpp"
#include "layout/text_measures.hpp"
#include "writer/line_writer.hpp"
#include "writer/preprocess.hpp"
#include "tables/cross_page_tables.hpp"
#include "tables/page_body_size.hpp"
#include "tables/table_cascade.hpp"

namespace folioscope {

namespace {

// Text items in input order (position = document index) and the image
// placeholders per page.
struct SortedItems {
    std::vector<TextItem> text;
    ImagesByPage images;
};

// Keeps the text and form-field items in place, in input order, and takes
// the image placeholders out: the items are the largest records of a
// document, so they are never held twice.
// An image item's text is its description.
SortedItems sort_by_kind(std::vector<TextItem> items, bool include_images) {
    SortedItems sorted;
    std::size_t kept = 0;
    for (auto& item : items) {
        switch (item.kind) {
            case TextItemKind::Text:
            case TextItemKind::FormField:
                if (&items[kept] != &item) items[kept] = std::move(item);
                ++kept;
                break;
            case TextItemKind::Image:
                if (include_images) {
                    sorted.images[item.page].push_back(
                        {item.y, "![Image: " + item.text + "](image)\n"});
                }
                break;
            case TextItemKind::Link:
                break;
        }
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    sorted.text = std::move(items);
    return sorted;
}

// One page's run in ItemsByPage::indices.
struct PageRun {
    std::uint32_t number = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The document indices of the text items page by page: pages ascending, a
// page's indices ascending.
struct ItemsByPage {
    std::vector<std::size_t> indices;
    std::vector<PageRun> pages;

    std::span<const std::size_t> of(const PageRun& run) const {
        return std::span<const std::size_t>(indices).subspan(run.begin, run.end - run.begin);
    }
};

ItemsByPage items_by_page(std::span<const TextItem> text) {
    ItemsByPage out;
    out.indices.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out.indices[i] = i;
    // The items mostly come page by page already.
    const auto by_page = [&](std::size_t a, std::size_t b) { return text[a].page < text[b].page; };
    if (!std::is_sorted(out.indices.begin(), out.indices.end(), by_page)) {
        std::stable_sort(out.indices.begin(), out.indices.end(), by_page);
    }
    for (std::size_t k = 0; k < out.indices.size(); ++k) {
        const std::uint32_t page = text[out.indices[k]].page;
        if (out.pages.empty() || out.pages.back().number != page) out.pages.push_back({page, k, k});
        out.pages.back().end = k + 1;
    }
    return out;
}

// The records of each page, in input order.
template <typename Record>
std::unordered_map<std::uint32_t, std::vector<Record>> records_by_page(std::span<const Record> records) {
    std::unordered_map<std::uint32_t, std::vector<Record>> pages;
    for (const auto& record : records) pages[record.page].push_back(record);
    return pages;
}

template <typename Record>
std::span<const Record> page_records(const std::unordered_map<std::uint32_t, std::vector<Record>>& pages,
                                     std::uint32_t page) {
    auto found = pages.find(page);
    if (found == pages.end()) return {};
    return found->second;
}

// The tables of one page, found from that page's items alone: pages do not
// depend on each other, so they may be run in any order or at once.
CascadeRecords page_cascade(std::uint32_t page, std::span<const std::size_t> entries,
                            std::span<const TextItem> text, std::span<const PageRect> rects,
                            std::span<const PageSegment> segments, std::span<const StructTable> struct_tables,
                            float body_size) {
    // The entries ascend; when they run without a gap the page's items are
    // a stretch of the document's and need no copy.
    std::vector<TextItem> copied;
    std::span<const TextItem> page_items;
    if (!entries.empty() && entries.back() - entries.front() + 1 == entries.size()) {
        page_items = text.subspan(entries.front(), entries.size());
    } else {
        copied.reserve(entries.size());
        for (auto index : entries) copied.push_back(clone_text_item(text[index]));
        page_items = copied;
    }
    CascadeRecords records;
    run_page_table_cascade({page, page_items, entries, rects, segments, struct_tables, body_size}, records);
    return records;
}

// Files a page's tables and column spans into the document's records, and
// marks the document items its tables took in `in_table`.
void merge_records(CascadeRecords& into, CascadeRecords&& page, std::vector<bool>& in_table) {
    for (const auto index : page.table_item_indices) {
        if (index < in_table.size()) in_table[index] = true;
    }
    for (auto& [number, tables] : page.tables_by_page) {
        auto& list = into.tables_by_page[number];
        for (auto& table : tables) list.push_back(std::move(table));
    }
    for (auto& [number, spans] : page.area_column_spans) into.area_column_spans[number] = spans;
}

// Whether the item's baseline lies outside the page's visible box, or the
// item wholly left or right of it: a printer's slug line, crop marks or a
// proof's colour bar, which no table of the page holds.
bool outside_the_page(const TextItem& item, const PageBox& box) {
    return item.y > box.top || item.y < box.bottom || item.x > box.right || right_end(item) < box.left;
}

// The page's entries whose items lie on the visible page, for the table
// passes. All of them when none lies outside, when the page's box is not
// known, or when no item lies inside the box (items placed under a matrix
// that the box does not follow): the box then tells nothing.
std::span<const std::size_t> entries_on_the_page(std::span<const std::size_t> entries, std::span<const TextItem> text,
                                                 const PageBoxes& boxes, std::uint32_t page,
                                                 std::vector<std::size_t>& kept) {
    const auto found = boxes.find(page);
    if (found == boxes.end()) return entries;
    const PageBox& box = found->second;
    const auto inside = [&](std::size_t index) { return !outside_the_page(text[index], box); };
    const auto on_page = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), inside));
    if (on_page == entries.size() || on_page == 0) return entries;
    kept.reserve(on_page);
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), inside);
    return kept;
}

// The font sizes of every page's text, counted once: the document's body
// size is their sum's over all items, and each page's table passes read the
// text of the items they are given, those on the page.
std::vector<PageTextSizes> measure_pages_text_sizes(const ItemsByPage& pages, std::span<const TextItem> text,
                                                    const PageBoxes& page_boxes) {
    std::vector<PageTextSizes> sizes;
    sizes.reserve(pages.pages.size());
    for (const PageRun& run : pages.pages) {
        PageTextSizes page;
        for (const std::size_t index : pages.of(run)) page.add_body_print(text[index]);
        std::vector<std::size_t> on_page;
        for (const std::size_t index : entries_on_the_page(pages.of(run), text, page_boxes, run.number, on_page)) {
            page.add_text(text[index]);
        }
        sizes.push_back(std::move(page));
    }
    return sizes;
}

bool roles_cover_half(std::span<const TextItem> text, const StructRoleMap& roles) {
    std::size_t covered = 0;
    for (const auto& item : text) {
        if (!item.mcid) continue;
        auto page = roles.find(item.page);
        if (page != roles.end() && page->second.contains(*item.mcid)) ++covered;
    }
    return static_cast<float>(covered) / static_cast<float>(text.size()) >= 0.5f;
}

std::vector<TextLine> area_split_lines(std::vector<TextItem> items, const std::array<ColumnSpan, 2>& spans,
                                       const WordGapRatios& word_gap_ratios,
                                       const std::unordered_set<std::uint32_t>& pages_with_tables,
                                       const PageBoxes& page_boxes) {
    // Each item goes to one span only, so no text is laid out twice; an item
    // whose x is not a number goes to the left span rather than being lost.
    std::array<std::vector<TextItem>, 2> span_items;
    for (auto& item : items) span_items[owning_span(spans, item.x).value_or(0)].push_back(std::move(item));
    std::vector<TextLine> lines;
    for (auto& list : span_items) {
        for (auto& line : layout_page_lines(std::move(list), word_gap_ratios, pages_with_tables, page_boxes)) {
            lines.push_back(std::move(line));
        }
    }
    sort_stably(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) { return total_less(b.y, a.y); });
    return lines;
}

// The items of one page, moved out of the document's items.
std::vector<TextItem> take_items(std::vector<TextItem>& items, std::span<const std::size_t> indices) {
    std::vector<TextItem> taken;
    taken.reserve(indices.size());
    for (const auto index : indices) taken.push_back(std::move(items[index]));
    return taken;
}

void append_lines(std::vector<TextLine>& into, std::vector<TextLine> lines) {
    for (auto& line : lines) into.push_back(std::move(line));
}

// The lines of every page: first the pages read as one area, then the pages
// split into two areas, each group by ascending page. Pages are laid out one
// at a time, so only one page's items are ever copied out of the document's.
std::vector<TextLine> build_lines(std::vector<TextItem> remaining, const AreaColumnSpans& area_spans,
                                  const WordGapRatios& word_gap_ratios,
                                  const std::unordered_set<std::uint32_t>& pages_with_tables,
                                  const PageBoxes& page_boxes) {
    const auto pages = items_by_page(remaining);
    std::vector<TextLine> lines;
    for (const auto& run : pages.pages) {
        if (area_spans.contains(run.number)) continue;
        append_lines(lines, layout_page_lines(take_items(remaining, pages.of(run)), word_gap_ratios, pages_with_tables,
                                              page_boxes));
    }
    for (const auto& run : pages.pages) {
        if (!area_spans.contains(run.number)) continue;
        append_lines(lines, area_split_lines(take_items(remaining, pages.of(run)), area_spans.at(run.number),
                                             word_gap_ratios, pages_with_tables, page_boxes));
    }
    return lines;
}

TablesByPage written_tables(const FiledTablesByPage& filed) {
    TablesByPage written;
    for (const auto& [page, tables] : filed) {
        auto& list = written[page];
        for (const FiledTable& table : tables) list.push_back({table.top, table_record_markdown(table.record)});
    }
    return written;
}

}  // namespace

std::vector<PageMarkdown> convert_pdf_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                                  std::span<const PageRect> rects, std::span<const PageSegment> segments,
                                                  const WordGapRatios& word_gap_ratios, const StructRoleMap* roles,
                                                  std::span<const StructTable> struct_tables, const PageBoxes& page_boxes) {
    if (items.empty()) return {};
    SortedItems sorted = sort_by_kind(std::move(items), options.include_images);
    std::vector<TextItem>& text = sorted.text;

    // Pages are numbered from 0, so the pages up to the last one holding text
    // number its page number plus one (saturating), counted whether or not a
    // page between holds text: the page count the running header and footer
    // removal judges repetition against.
    std::uint32_t pages_through_last_text = 0;
    CascadeRecords records;
    std::vector<bool> in_table(text.size(), false);
    {
        const auto pages = items_by_page(text);
        const std::vector<PageTextSizes> page_sizes = measure_pages_text_sizes(pages, text, page_boxes);
        const float body_size =
            options.body_font_size.value_or(document_body_font_stats(page_sizes).body_size);
        const std::uint32_t last_page = pages.pages.empty() ? 0 : pages.pages.back().number;
        pages_through_last_text = last_page == UINT32_MAX ? last_page : last_page + 1;
        // Every detector reads only its own page's rectangles and segments,
        // so each page is handed its own instead of the whole document's.
        const auto rects_by_page = records_by_page(rects);
        const auto segments_by_page = records_by_page(segments);
        for (std::size_t p = 0; p < pages.pages.size(); ++p) {
            const std::uint32_t page = pages.pages[p].number;
            std::vector<std::size_t> on_page;
            const auto entries = entries_on_the_page(pages.of(pages.pages[p]), text, page_boxes, page, on_page);
            merge_records(records,
                          page_cascade(page, entries, text, page_records(rects_by_page, page),
                                       page_records(segments_by_page, page), struct_tables,
                                       page_body_size(page_sizes[p], body_size)),
                          in_table);
        }
    }

    const StructRoleMap* kept_roles = roles && !text.empty() && roles_cover_half(text, *roles) ? roles : nullptr;

    // The items that no table took, compacted in place.
    std::unordered_set<std::uint32_t> text_pages;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (in_table[i]) continue;
        // Items come in runs of one page: the set is touched once per run.
        if (kept == 0 || text[kept - 1].page != text[i].page) text_pages.insert(text[i].page);
        if (kept != i) text[kept] = std::move(text[i]);
        ++kept;
    }
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(kept), text.end());
    std::unordered_set<std::uint32_t> table_only_pages;
    for (const auto& entry : records.tables_by_page) {
        if (!text_pages.contains(entry.first)) table_only_pages.insert(entry.first);
    }
    continue_cross_page_tables(records.tables_by_page, table_only_pages);
    std::unordered_set<std::uint32_t> pages_with_tables;
    for (const auto& entry : records.tables_by_page) pages_with_tables.insert(entry.first);

    std::vector<TextLine> lines =
        build_lines(std::move(text), records.area_column_spans, word_gap_ratios, pages_with_tables, page_boxes);
    if (options.strip_headers_footers) {
        std::unordered_set<std::uint32_t> pages_with_blocks = pages_with_tables;
        for (const auto& entry : sorted.images) pages_with_blocks.insert(entry.first);
        TableTopsByPage table_tops;
        for (const auto& [page, filed] : records.tables_by_page) {
            for (const FiledTable& table : filed) table_tops[page].push_back(table.top);
        }
        lines = remove_running_headers_footers(std::move(lines), pages_through_last_text, pages_with_blocks, page_boxes,
                                               table_tops);
    }

    AreaSplitPages area_split_pages;
    for (const auto& entry : records.area_column_spans) area_split_pages.insert(entry.first);
    return lines_to_markdown(std::move(lines), options, written_tables(records.tables_by_page), std::move(sorted.images),
                             std::move(area_split_pages), kept_roles);
}

}  // namespace folioscope

#include "content/text_extraction.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "content/form_xobjects.hpp"
#include "content/links_and_fields.hpp"
#include "content/page_interpreter.hpp"
#include "content/record_budget.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"

namespace folioscope {
namespace {

// Whether a page gave anything: damaged content that gave nothing is a page
// that could not be read.
bool gave_records(const PageContent& content) {
    return !content.items.empty() || !content.rects.empty() || !content.segments.empty();
}

// Calls `visit` with each character of the text (U+FFFD for a malformed
// sequence) until it returns false.
template <class Visit>
void visit_characters(std::string_view text, Visit visit) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto sequence = quorvane::decode_utf8(text, pos);
        if (!visit(sequence.valid ? sequence.code : char32_t{0xFFFD})) return;
        pos += sequence.length;
    }
}

// Text whose characters, once white space is trimmed, alternate between a
// non-space and a space, three characters or more: "T i t l e".
bool is_spaced(std::string_view text) {
    std::size_t index = 0;
    bool alternates = true;
    visit_characters(quorvane::trim(text), [&](char32_t c) {
        alternates = (index % 2 == 0) != (c == U' ');
        ++index;
        return alternates;
    });
    return alternates && index >= 3;
}

void despace(TextItem& item) { std::erase(item.text, ' '); }

bool holds_cjk_character(std::optional<char32_t> c) { return c && is_cjk_char(*c); }

// Spaced text that reads as a word rather than a spaced-out heading.
bool spaced_word_worth_closing(std::string_view text) {
    static constexpr char32_t accented_capitals[] = {U'À', U'Â', U'Ä', U'Ç', U'È', U'É', U'Ê', U'Ë',
                                                      U'Î', U'Ï', U'Ô', U'Ö', U'Ù', U'Û', U'Ü'};
    std::size_t alphabetic = 0;
    bool lower = false;
    visit_characters(text, [&](char32_t c) {
        if (!is_letter_char(c)) return true;
        ++alphabetic;
        if (is_lower_char(c) ||
            std::find(std::begin(accented_capitals), std::end(accented_capitals), c) != std::end(accented_capitals))
            lower = true;
        return true;
    });
    return alphabetic >= 5 && lower;
}

// Whether the text, once white space is trimmed, is one letter: a letter of
// a word set glyph by glyph. A lone digit or symbol (a "0" in a table of
// counts, the bullet of a table cell) is a word of its own and says nothing
// of the page's letter spacing.
bool is_one_letter(std::string_view text) {
    std::size_t count = 0;
    bool letter = false;
    visit_characters(quorvane::trim(text), [&](char32_t c) {
        letter = is_letter_char(c);
        return ++count < 2;
    });
    return count == 1 && letter;
}

// The fault of a page listed by the page tree whose object cannot be read
// (damaged, or not a dictionary).
quorvane::InspectError unreadable_page(std::uint32_t page_number) {
    return quorvane::InspectError::parse("page " + std::to_string(page_number) + " cannot be read");
}

// Charges a page's rectangles and segments to the budget (its text runs
// were charged as they were made).
void charge_shapes(RecordBudget& budget, const PageContent& content) {
    budget.charge(content.rects.size() + content.segments.size(),
                  content.rects.size() * sizeof(PageRect) + content.segments.size() * sizeof(PageSegment));
}

// Moves the records to the end of the list, making room for all at once.
template <typename Record>
void append_moved(std::vector<Record>& list, std::vector<Record>&& records) {
    list.insert(list.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

}  // namespace

FontDecoderTable build_document_font_decoders(const Document& document, const BcmapsDir& bcmaps) {
    FontDecoderTable table;
    // Forms are walked once for the whole document: the decoders of a form's
    // fonts do not depend on the page that paints it, so a form shared by
    // many pages (or reached from shared resources) adds nothing the second
    // time.
    VisitedObjects visited;
    for (const Object& page : document.pages()) {
        FontResources fonts = document.page_fonts(page);
        build_page_font_decoders(fonts, document, table, bcmaps);
        if (const std::optional<ObjectId> id = page.reference_id()) table.keep_page_fonts(*id, std::move(fonts));
        for (const Object& resources : document.page_resource_chain(page)) {
            if (resources.is_dictionary()) collect_form_font_decoders(resources, document, table, visited, bcmaps);
        }
    }
    return table;
}

float adaptive_word_gap(std::span<const TextItem> items) {
    if (items.size() < 2) return 0.1F;
    std::vector<float> ratios;
    for (std::size_t i = 1; i < items.size(); ++i) {
        const TextItem& p = items[i - 1];
        const TextItem& c = items[i];
        if (holds_cjk_character(last_char(quorvane::trim(p.text))) ||
            holds_cjk_character(first_char(quorvane::trim(c.text))))
            continue;
        if (!(p.width > 0.0F) || !(p.font_size > 0.0F)) continue;
        const float gap = p.x <= c.x ? c.x - (p.x + p.width) : p.x - (c.x + c.width);
        const float ratio = gap / p.font_size;
        if (ratio >= 0.0F && ratio <= 3.0F) ratios.push_back(ratio);
    }
    if (ratios.size() < 8) return 0.1F;
    std::sort(ratios.begin(), ratios.end());
    if (ratios.front() < 0.4F) return 0.1F;
    const float median = ratios[ratios.size() / 2];
    return std::min(2.0F, std::max(0.5F, median * 1.55F));
}

std::optional<float> repair_letter_spacing(std::vector<TextItem>& items) {
    if (items.empty()) return std::nullopt;
    std::size_t eligible = 0;
    std::size_t spaced = 0;
    // Whether each item reads as spaced out, found once for every use below
    // (text of fewer than three bytes has fewer than three characters: never).
    std::vector<bool> spaced_items(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (quorvane::trim(items[i].text).size() < 3) continue;
        ++eligible;
        spaced_items[i] = is_spaced(items[i].text);
        if (spaced_items[i]) ++spaced;
    }
    if (eligible >= 4 && 2 * spaced >= eligible) {
        const float ratio = adaptive_word_gap(items);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (spaced_items[i]) despace(items[i]);
        if (ratio > 0.1F) return ratio;
        return std::nullopt;
    }
    std::size_t single = 0;
    for (const TextItem& item : items) single += is_one_letter(item.text) ? 1 : 0;
    if (items.size() >= 10 && 2 * single >= items.size()) {
        const float ratio = adaptive_word_gap(items);
        if (ratio > 0.4F) return ratio;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        if (spaced_items[i] && spaced_word_worth_closing(items[i].text)) despace(items[i]);
    return std::nullopt;
}

std::expected<PageExtraction, quorvane::InspectError> extract_text_items(
    const Document& document, const FontDecoderTable& table, const std::optional<std::unordered_set<std::uint32_t>>& pages,
    bool include_invisible, const BcmapsDir& bcmaps) {
    ExtractionCaches caches(table);
    return extract_text_items(document, table, pages, include_invisible, bcmaps, caches);
}

std::expected<PageExtraction, quorvane::InspectError> extract_text_items(
    const Document& document, const FontDecoderTable& table, const std::optional<std::unordered_set<std::uint32_t>>& pages,
    bool include_invisible, const BcmapsDir& bcmaps, ExtractionCaches& caches) {
    const PageObjectMap page_map = build_page_object_map(document);
    // The fonts' facts are read once for all pages (and runs) sharing the
    // caches. Pages only share them through this reference; were they ever
    // interpreted on several threads, the caches would need a lock (or one
    // set per thread).
    FontCache& font_cache = caches.fonts;
    FormCache& forms = caches.forms;
    PageExtraction extraction;
    std::optional<quorvane::InspectError> first_failure;
    bool page_read = false;
    // Every record is charged as it is made; a page that spends the budget
    // is read as empty, and so are the pages after it.
    RecordBudget budget;
    const std::vector<Object>& page_list = document.pages();
    for (std::size_t index = 0; index < page_list.size(); ++index) {
        const auto page_number = static_cast<std::uint32_t>(index + 1);
        if (pages && !pages->contains(page_number)) continue;
        const std::optional<ObjectId> page_id = page_list[index].reference_id();
        if (!page_id) continue;
        if (budget.spent()) break;
        if (!page_list[index].is_dictionary()) {  // the page object itself cannot be read
            if (!first_failure) first_failure = unreadable_page(page_number);
            extraction.damaged_pages.insert(page_number);
            continue;
        }
        std::expected<PageContent, quorvane::InspectError> content = interpret_page_content(
            document, *page_id, page_number, table, include_invisible, bcmaps, forms, font_cache, &budget);
        // A run of this page spent the budget: its interpretation stopped
        // there, and the page reads as empty.
        if (budget.spent()) break;
        if (!content) {  // one page's failure costs that page only
            if (!first_failure) first_failure = std::move(content.error());
            extraction.damaged_pages.insert(page_number);
            continue;
        }
        PageContent& page = *content;
        extraction.page_boxes[page_number] = page_display_box(page_list[index]);
        if (page.content_fault) {
            extraction.damaged_pages.insert(page_number);
            if (!first_failure) first_failure = quorvane::InspectError::parse(*page.content_fault);
        }
        page_read = page_read || !page.content_fault || gave_records(page);
        if (page.gid_names) extraction.gid_name_pages.insert(page_number);
        if (page.unreadable_font_runs) extraction.unreadable_font_pages.insert(page_number);
        if (const auto ratio = repair_letter_spacing(page.items)) extraction.word_gap_ratios[page_number] = *ratio;
        charge_shapes(budget, page);
        append_moved(extraction.items, std::move(page.items));
        append_moved(extraction.rects, std::move(page.rects));
        append_moved(extraction.segments, std::move(page.segments));
        append_moved(extraction.items, collect_page_links(document, *page_id, page_number, &budget));
    }
    if (first_failure && !page_read) return std::unexpected(std::move(*first_failure));
    append_moved(extraction.items, collect_document_form_fields(document, page_map, &budget));
    return extraction;
}

}  // namespace folioscope

// The fonts report: diagnostics from the analysis, the fonts of every page's
// resources, and the extracted text items counted per font.
#include "pdf/pipeline/fonts_report.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "content/text_extraction.hpp"
#include "pipeline/font_name.hpp"
#include "pipeline/pdf_analysis.hpp"

namespace folioscope {

namespace {

struct FontAccumulator {
    std::set<std::string> raw_names;
    std::set<std::string> resource_names;
    std::set<std::uint32_t> pages;
    std::uint64_t count = 0;
};

// Normalised name to what is known of the font.
using FontTable = std::map<std::string, FontAccumulator>;
// Page number to resource name to normalised name.
using PageFontTable = std::map<std::uint32_t, std::map<std::string, std::string>>;

bool is_subset_tag(std::string_view text) {
    if (text.size() < 7 || text[6] != '+') return false;
    return std::all_of(text.begin(), text.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

void add_page_fonts(const Document& document, std::uint32_t page_number, const Object& page, FontTable& fonts,
                    PageFontTable& page_fonts) {
    auto& resources = page_fonts[page_number];
    for (const auto& [name, font] : document.page_fonts(page)) {
        std::string resource = quorvane::utf8_lossy(name);
        const Object base_font = font.get("BaseFont");
        std::string raw = base_font.is_name() && !base_font.is_reference()
                              ? quorvane::utf8_lossy(base_font.as_name().value_or(""))
                              : resource;
        std::string normalised = normalize_font_name(raw);
        resources[resource] = normalised;
        auto& entry = fonts[normalised];
        entry.raw_names.insert(std::move(raw));
        entry.resource_names.insert(std::move(resource));
        entry.pages.insert(page_number);
    }
}

void add_resource_fonts(const Document& document, FontTable& fonts, PageFontTable& page_fonts) {
    const auto& pages = document.pages();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        add_page_fonts(document, static_cast<std::uint32_t>(index + 1), pages[index], fonts, page_fonts);
    }
}

// The font an item was shown with: the page's font of that resource name,
// or the normalised resource name when the page has none (a form's own
// resources).
std::string attributed_font(const TextItem& item, const std::string& resource, const PageFontTable& page_fonts) {
    if (const auto page = page_fonts.find(item.page); page != page_fonts.end()) {
        if (const auto font = page->second.find(resource); font != page->second.end()) return font->second;
    }
    return normalize_font_name(resource);
}

// The extracted items counted per font. When the text cannot be extracted
// the report keeps what the page resources gave, every count 0.
void count_text_items(const Document& document, const BcmapsDir& bcmaps, const PageFontTable& page_fonts,
                      FontTable& fonts) {
    const FontDecoderTable decoders = build_document_font_decoders(document, bcmaps);
    auto extraction = extract_text_items(document, decoders, std::nullopt, false, bcmaps);
    if (!extraction) return;
    for (const TextItem& item : extraction->items) {
        std::string resource = quorvane::utf8_lossy(item.font);
        auto& entry = fonts[attributed_font(item, resource, page_fonts)];
        entry.resource_names.insert(std::move(resource));
        entry.pages.insert(item.page);
        if (!quorvane::is_unicode_blank(item.text)) ++entry.count;
    }
}

std::vector<FontReportEntry> report_entries(FontTable fonts) {
    std::vector<FontReportEntry> entries;
    entries.reserve(fonts.size());
    for (auto& [name, font] : fonts) {
        entries.push_back({name,
                           {font.raw_names.begin(), font.raw_names.end()},
                           {font.resource_names.begin(), font.resource_names.end()},
                           {font.pages.begin(), font.pages.end()},
                           font.count});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const FontReportEntry& a, const FontReportEntry& b) {
        return a.text_item_count > b.text_item_count;
    });
    return entries;
}

}  // namespace

std::string normalize_font_name(std::string_view name) {
    std::string_view text = quorvane::trim(name);
    while (text.starts_with('/')) text.remove_prefix(1);
    if (is_subset_tag(text)) text.remove_prefix(7);
    return std::string(text);
}

std::expected<FontsReport, PdfError> inspect_fonts(std::string_view bytes, const BcmapsDir& bcmaps) {
    auto analysis = process_pdf(bytes, PdfOptions(), bcmaps);
    if (!analysis) return std::unexpected(PdfError::from(std::move(analysis.error())));
    FontsReport report;
    report.diagnostics = analysis_diagnostics(*analysis);
    // The document is loaded as the analysis loads it, repairs included, so
    // that every file the analysis reads also reports its fonts; that one
    // load gives the page resources and the text items.
    auto loaded = load_pdf_document(bytes);
    if (!loaded) return std::unexpected(PdfError::from(std::move(loaded.error())));
    FontTable fonts;
    PageFontTable page_fonts;
    add_resource_fonts(loaded->document, fonts, page_fonts);
    count_text_items(loaded->document, bcmaps, page_fonts, fonts);
    if (auto refusal = loaded->document.object_values_refusal()) {
        return std::unexpected(PdfError::from(map_load_error(std::move(*refusal))));
    }
    report.fonts = report_entries(std::move(fonts));
    return report;
}

}  // namespace folioscope

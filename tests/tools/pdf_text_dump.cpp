// Prints the text items that content extraction gives for PDF files, one
// item per line: file index, page, x, y, width, font size, kind, text (tabs
// and line ends in the text become spaces). With --time it prints, per file,
// the pages and the processor seconds of loading plus extraction instead
// (the best of --repeat rounds). With --marks it prints first each page's
// visible box ("box", page, left, bottom, right, top), then the items with a
// column of marks before the text: "invisible" for text that only the pass
// keeping invisible text (rendering mode 3) gives, "outside" for text wholly
// outside the page's visible box, "-" for none.
//
//   pdf_text_dump [--time] [--repeat N] [--marks] FILE...
#include <cmath>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "content/text_extraction.hpp"
#include "load/load_document.hpp"

using namespace folioscope;

namespace {

const char* kind_name(TextItemKind kind) {
    switch (kind) {
        case TextItemKind::Text: return "text";
        case TextItemKind::Image: return "image";
        case TextItemKind::Link: return "link";
        case TextItemKind::FormField: return "field";
    }
    return "?";
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string flat_text(const TextItem& item) {
    std::string text = item.text;
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

void print_item(std::size_t index, const TextItem& item, const char* marks) {
    std::printf("%zu\t%u\t%.2f\t%.2f\t%.2f\t%.2f\t%s\t", index, item.page, item.x, item.y, item.width, item.font_size,
                kind_name(item.kind));
    if (marks != nullptr) std::printf("%s\t", marks);
    std::printf("%s\n", flat_text(item).c_str());
}

// Whether the item's extent (its width along the baseline, its font size
// above it) lies wholly outside the box.
bool outside(const TextItem& item, const PageBox& box) {
    const float width = item.width > 0.0f ? item.width : 0.0f;
    return item.x + width < box.left || item.x > box.right || item.y > box.top || item.y + item.font_size < box.bottom;
}

using ItemKey = std::tuple<std::uint32_t, std::string, long, long>;

ItemKey key_of(const TextItem& item) {
    return {item.page, item.text, std::lround(item.x * 100.0f), std::lround(item.y * 100.0f)};
}

// The items of `shown` with their marks, then those that only `all` (the
// pass that keeps invisible text) holds, marked invisible.
void print_marked(std::size_t index, const PageExtraction& shown, const PageExtraction& all) {
    for (const auto& [page, box] : std::map(shown.page_boxes.begin(), shown.page_boxes.end()))
        std::printf("%zu\t%u\t%.2f\t%.2f\t%.2f\t%.2f\tbox\n", index, page, box.left, box.bottom, box.right, box.top);
    std::map<ItemKey, int> seen;
    for (const TextItem& item : shown.items) {
        ++seen[key_of(item)];
        const auto box = shown.page_boxes.find(item.page);
        const bool off = box != shown.page_boxes.end() && outside(item, box->second);
        print_item(index, item, off ? "outside" : "-");
    }
    for (const TextItem& item : all.items) {
        auto found = seen.find(key_of(item));
        if (found != seen.end() && found->second > 0) --found->second;
        else print_item(index, item, "invisible");
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool timing = false;
    bool marks = false;
    int repeat = 1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time") timing = true;
        else if (arg == "--marks") marks = true;
        else if (arg == "--repeat" && i + 1 < argc) repeat = std::stoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    const BcmapsDir bcmaps = bcmaps_dir();
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string bytes = read_file(files[index]);
        double seconds = -1;
        std::uint32_t pages = 0;
        for (int round = 0; round < repeat; ++round) {
            const std::clock_t start = std::clock();
            auto loaded = load_pdf_document(bytes);
            if (!loaded) {
                std::fprintf(stderr, "%s: cannot load\n", files[index]);
                break;
            }
            const FontDecoderTable table = build_document_font_decoders(loaded->document, bcmaps);
            ExtractionCaches caches;
            auto extraction = extract_text_items(loaded->document, table, std::nullopt, false, bcmaps, caches);
            // Like the analysis pipeline, read the invisible text of a document
            // whose visible text is empty (a scan with a recognised text layer).
            const auto has_text = [](const PageExtraction& found) {
                for (const TextItem& item : found.items)
                    if (item.kind == TextItemKind::Text) return true;
                return false;
            };
            if (extraction && !has_text(*extraction))
                extraction = extract_text_items(loaded->document, table, std::nullopt, true, bcmaps, caches);
            const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            if (seconds < 0 || elapsed < seconds) seconds = elapsed;
            pages = loaded->page_count;
            if (!extraction) {
                std::fprintf(stderr, "%s: %s\n", files[index], extraction.error().message.c_str());
                break;
            }
            if (timing || round > 0) continue;
            if (marks) {
                auto all = extract_text_items(loaded->document, table, std::nullopt, true, bcmaps, caches);
                print_marked(index, *extraction, all ? *all : *extraction);
                continue;
            }
            for (const TextItem& item : extraction->items) print_item(index, item, nullptr);
        }
        if (timing && seconds >= 0) std::printf("%s\t%u\t%.6f\n", files[index], pages, seconds);
    }
    return 0;
}

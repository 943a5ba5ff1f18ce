// Prints the text items that content extraction gives for PDF files, one
// item per line: file index, page, x, y, width, font size, kind, text (tabs
// and line ends in the text become spaces). With --time it prints, per file,
// the pages and the processor seconds of loading plus extraction instead
// (the best of --repeat rounds).
//
//   pdf_text_dump [--time] [--repeat N] FILE...
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
    bool timing = false;
    int repeat = 1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time") timing = true;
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
            for (const TextItem& item : extraction->items) {
                std::string text = item.text;
                for (char& c : text)
                    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
                std::printf("%zu\t%u\t%.2f\t%.2f\t%.2f\t%.2f\t%s\t%s\n", index, item.page, item.x, item.y, item.width,
                            item.font_size, kind_name(item.kind), text.c_str());
            }
        }
        if (timing && seconds >= 0) std::printf("%s\t%u\t%.6f\n", files[index], pages, seconds);
    }
    return 0;
}

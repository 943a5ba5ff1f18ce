// Times the whole PDF Markdown conversion (table cascade, withholding, lines,
// header and footer removal, writer, clean-up) on page records, and checks
// that no word is written more often than the items carry it.
//
//   pdf_markdown_driver synthetic <pages>...   synthetic documents, one run each
//   pdf_markdown_driver tsv <file.tsv>         items and rectangles read from a file
//
// A tsv file has one item per row "page<TAB>y<TAB>x<TAB>width<TAB>size<TAB>bold<TAB>text"
// and one rectangle per row "R<TAB>page<TAB>x<TAB>y<TAB>width<TAB>height"; other
// rows are ignored. Results go to stdout, one line per run.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "writer/pdf_to_markdown.hpp"
#include "writer/postprocess.hpp"
#include "pdf/writer/repeated_words.hpp"      // from tests/cpp
#include "pdf/writer/synthetic_document.hpp"  // from tests/cpp

using namespace folioscope;

namespace {

std::vector<std::string> split_tabs(const std::string& row) {
    std::vector<std::string> fields;
    std::stringstream stream(row);
    for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
    return fields;
}

synthetic::Document read_tsv(const char* path) {
    synthetic::Document doc;
    std::ifstream in(path);
    for (std::string row; std::getline(in, row);) {
        const auto f = split_tabs(row);
        try {
            if (f.size() == 6 && f[0] == "R") {
                doc.rects.push_back({std::stof(f[2]), std::stof(f[3]), std::stof(f[4]), std::stof(f[5]),
                                     static_cast<std::uint32_t>(std::stoul(f[1]))});
            } else if (f.size() >= 7) {
                TextItem item;
                item.page = static_cast<std::uint32_t>(std::stoul(f[0]));
                item.y = std::stof(f[1]);
                item.x = std::stof(f[2]);
                item.width = std::stof(f[3]);
                item.font_size = item.height = std::stof(f[4]);
                item.bold = f[5] == "1";
                item.text = f[6];
                item.font = "F1";
                doc.items.push_back(std::move(item));
            }
        } catch (const std::exception&) {
            // a row that does not parse is skipped
        }
    }
    return doc;
}

void run(const char* name, const synthetic::Document& doc) {
    std::uint32_t pages = 0;
    for (const auto& item : doc.items) pages = std::max(pages, item.page);
    const std::clock_t start = std::clock();
    const std::string markdown = joined_markdown(
        convert_pdf_to_markdown(doc.items, MarkdownOptions{}, doc.rects, doc.segments, {}, nullptr, {}),
        MarkdownOptions{});
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("%-28s %6u pages %8zu items %7zu rects  %8.3f s  %7.1f us/page  %8.1f kB  repeated words %zu\n",
                name, pages, doc.items.size(), doc.rects.size(), seconds, pages ? seconds * 1e6 / pages : 0.0,
                static_cast<double>(markdown.size()) / 1e3, count_repeated_words(doc.items, markdown));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (mode == "synthetic") {
        for (int i = 2; i < argc; ++i) {
            const auto pages = static_cast<std::uint32_t>(std::stoul(argv[i]));
            run(("synthetic-" + std::to_string(pages)).c_str(), synthetic::document(pages, 11));
        }
        return 0;
    }
    if (mode == "tsv") {
        run(argv[2], read_tsv(argv[2]));
        return 0;
    }
    return 2;
}

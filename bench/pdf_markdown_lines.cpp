// Runs the Markdown stage of the PDF side (header and footer removal, then
// the writer with its clean-up) on text lines read from a tab-separated file
// and prints the Markdown; the time goes to stderr.
//
// Input: one item per row "page<TAB>y<TAB>x<TAB>width<TAB>size<TAB>bold<TAB>text",
// an empty row between lines.
//
//   pdf_markdown_lines <file.tsv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "writer/line_writer.hpp"
#include "writer/postprocess.hpp"
#include "writer/preprocess.hpp"

using namespace folioscope;

namespace {

std::vector<std::string> split_tabs(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 6) {
        std::size_t tab = row.find('\t', start);
        if (tab == std::string::npos) break;
        fields.push_back(row.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(row.substr(start));
    return fields;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1]);
    std::vector<TextLine> lines;
    TextLine current;
    std::uint32_t highest_page = 0;
    std::string row;
    auto flush = [&] {
        if (!current.items.empty()) lines.push_back(std::move(current));
        current = TextLine{};
    };
    while (std::getline(in, row)) {
        if (row.empty()) {
            flush();
            continue;
        }
        auto fields = split_tabs(row);
        if (fields.size() < 7) continue;
        TextItem item;
        item.page = static_cast<std::uint32_t>(std::stoul(fields[0]));
        item.y = std::stof(fields[1]);
        item.x = std::stof(fields[2]);
        item.width = std::stof(fields[3]);
        item.font_size = std::stof(fields[4]);
        item.bold = fields[5] == "1";
        item.text = fields[6];
        if (current.items.empty()) {
            current.page = item.page;
            current.y = item.y;
        }
        highest_page = std::max(highest_page, item.page);
        current.items.push_back(std::move(item));
    }
    flush();
    auto start = std::chrono::steady_clock::now();
    lines = remove_running_headers_footers(std::move(lines), highest_page + 1);
    std::string markdown = joined_markdown(lines_to_markdown(std::move(lines), MarkdownOptions{}, {}, {}, {}, nullptr),
                                           MarkdownOptions{});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fwrite(markdown.data(), 1, markdown.size(), stdout);
    std::fprintf(stderr, "%.4f s\n", seconds);
    return 0;
}

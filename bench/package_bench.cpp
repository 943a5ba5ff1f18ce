// Throughput of the package layer on one worksheet package: ZIP inflation of
// the sheet part, and the XML tokenizer over it (events only, and events with
// the attribute lookups a worksheet reader makes).
//
//   package_bench <file.xlsx> [part name] [repeats]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/xml.hpp"

using namespace quorvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t count_events(std::string_view text) {
    xml::Tokenizer tokens(text);
    std::size_t events = 0;
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == xml::EventKind::EndOfInput) break;
        ++events;
    }
    return events;
}

// What a worksheet reader does: the cell reference and type of every <c>, the
// text of every <v>.
std::size_t read_cells(std::string_view text) {
    xml::Tokenizer tokens(text);
    std::size_t checksum = 0;
    bool in_value = false;
    for (;;) {
        auto event = tokens.next();
        if (!event || event->kind == xml::EventKind::EndOfInput) break;
        if (event->kind == xml::EventKind::StartTag) {
            if (event->is("c")) {
                checksum += event->raw_attribute("r").value_or("").size();
                checksum += event->raw_attribute("t").value_or("").size();
            }
            in_value = event->is("v");
        } else if (event->kind == xml::EventKind::Text && in_value) {
            checksum += event->text.size();
        } else if (event->kind == xml::EventKind::EndTag) {
            in_value = false;
        }
    }
    return checksum;
}

// A plain loop over every byte: the machine's own speed, to read the other
// figures against on a loaded or slow machine.
std::size_t count_angle_brackets(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += c == '<';
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: package_bench <file.xlsx> [part] [repeats]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    ByteBuffer bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string part = argc > 2 ? argv[2] : "xl/worksheets/sheet1.xml";
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;

    double best_inflate = 1e9, best_tokens = 1e9, best_cells = 1e9, best_baseline = 1e9;
    std::string text;
    std::size_t events = 0, checksum = 0;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        auto package = open_package(bytes);
        if (!package) {
            std::fprintf(stderr, "%s\n", package_error_text(package.error()).c_str());
            return 1;
        }
        auto read = read_part_text(*package, part);
        if (!read || !*read) {
            std::fprintf(stderr, "cannot read %s: %s\n", part.c_str(),
                         read ? "no such part" : package_error_text(read.error()).c_str());
            return 1;
        }
        best_inflate = std::min(best_inflate, seconds_since(start));
        text = std::move(**read);

        start = Clock::now();
        events = count_events(text);
        best_tokens = std::min(best_tokens, seconds_since(start));

        start = Clock::now();
        checksum = read_cells(text);
        best_cells = std::min(best_cells, seconds_since(start));

        start = Clock::now();
        checksum += count_angle_brackets(text) & 1;
        best_baseline = std::min(best_baseline, seconds_since(start));
    }
    const double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("part: %.1f MB, %zu events (checksum %zu)\n", mb, events, checksum);
    std::printf("inflate (open + read part): %8.1f MB/s\n", mb / best_inflate);
    std::printf("tokenize (events only):     %8.1f MB/s\n", mb / best_tokens);
    std::printf("tokenize + cell attributes: %8.1f MB/s\n", mb / best_cells);
    std::printf("(one compare per byte:      %8.1f MB/s on this machine)\n", mb / best_baseline);
    return 0;
}

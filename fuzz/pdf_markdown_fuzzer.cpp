// libFuzzer target: the PDF Markdown stage on lines built from the input
// (header and footer removal, statistics, the writer and the clean-up), and
// the clean-up alone on the raw input as text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "writer/line_writer.hpp"
#include "writer/postprocess.hpp"
#include "writer/preprocess.hpp"

namespace {

// A cursor over the input whose reads all move the same position, so the order of calls decides
// what each byte means; an added or moved read shifts every later field of saved inputs.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at >= size; }
    // Past the end this gives 0, so a record cut short is filled up with zeros.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // A signed 16-bit count of tenths, from -3276.8 to 3276.7; 0x0064 gives 10.0.
    float coordinate() {
        auto high = static_cast<std::int16_t>(byte() << 8 | byte());
        return static_cast<float>(high) / 10.0f;
    }
    std::string text(std::size_t length) {
        // Clamped to the bytes left, so a text near the end comes out shorter than asked, or
        // empty.
        std::size_t take = std::min(length, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), take);
        at += take;
        return out;
    }
};

// One bit per option, so one byte reaches all 256 combinations; 0x05 turns on headings and code
// blocks alone.
folioscope::MarkdownOptions options_from(std::uint8_t bits) {
    folioscope::MarkdownOptions options;
    options.detect_headings = bits & 1;
    options.detect_lists = bits & 2;
    options.detect_code_blocks = bits & 4;
    options.strip_page_numbers = bits & 8;
    options.link_urls = bits & 16;
    options.italic_markers = bits & 32;
    options.bold_markers = bits & 64;
    options.page_markers = bits & 128;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folioscope;
    folioscope::postprocess_markdown(std::string(reinterpret_cast<const char*>(data), size), MarkdownOptions{});

    Reader in{data, size};
    MarkdownOptions options = options_from(in.byte());
    std::vector<TextLine> lines;
    StructRoleMap roles;
    // The cap bounds the work on a large input.
    while (!in.done() && lines.size() < 512) {
        TextLine line;
        line.page = in.byte() % 6 + 1;
        line.y = in.coordinate();
        line.word_gap_ratio = static_cast<float>(in.byte()) / 400.0f;
        std::size_t items = in.byte() % 5;
        for (std::size_t i = 0; i < items && !in.done(); ++i) {
            TextItem item;
            std::uint8_t flags = in.byte();
            item.x = in.coordinate();
            item.width = in.coordinate();
            item.font_size = static_cast<float>(in.byte()) / 4.0f;
            item.y = line.y + static_cast<float>(flags & 3);
            item.bold = flags & 4;
            item.italic = flags & 8;
            item.font = flags & 16 ? "Courier" : "C0_F1";
            // The role takes one more byte, read only when bit 5 is set. Flags 0xA5 give y + 1,
            // bold, "C0_F1" and mcid 2; a later item with the same page and mcid replaces the
            // role.
            if (flags & 32) {
                item.mcid = flags >> 6;
                roles[line.page][flags >> 6] = static_cast<StructRole>(in.byte() % 50);
            }
            item.text = in.text(in.byte() % 24);
            item.page = line.page;
            line.items.push_back(std::move(item));
        }
        lines.push_back(std::move(line));
    }
    lines = remove_running_headers_footers(std::move(lines), 7);
    // Keys 2 and 5 lie within the lines' pages 1 to 6, so tables and images can meet pages with or
    // without lines.
    TablesByPage tables{{2, {{300.0f, "|a|\n|---|\n"}}}};
    ImagesByPage images{{5, {{100.0f, "![Image: x](image)\n"}}}};
    lines_to_markdown(std::move(lines), options, std::move(tables), std::move(images), {3}, &roles);
    return 0;
}

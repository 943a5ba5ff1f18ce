/*
 * Checks that clear_prose_gutter finds the empty channel between two blocks of running text and
 * refuses layouts that look like a table or leave too little room. Blocks describes one variation
 * of a basic page, blocks_page turns it into items, and refs makes the pointer list that the
 * function takes. The single test runs a table of such variations, giving the middle of the gutter
 * as the place to search near.
 */
#include "layout/prose_gutter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

// Two blocks of twelve lines of 10-unit type on shared baselines, the left
// one ending at 300 and the right one starting `gutter` units further on;
// every fourth line ends its sentence, the others run on.
struct Blocks {
    // With 10-unit type the default gap is 0.8 of the font size. The refused case of 5 is 0.5,
    // below the 0.6 needed.
    float gutter = 8.0f;
    int right_lines = 12;
    bool all_lines_end_sentences = false;
    float crossing_line_end = 0.0f;  // a left line reaching this far, when set
    bool labels_over_the_gutter_above = false;
    bool lines_joined_over_the_gutter = false;
    bool running_head = false;  // two 14-unit pieces on a row above the blocks
    bool left_heading = false;  // a 14-unit heading in place of the left block's first line
};

// Both blocks are 228 wide: the left runs from 72 to 300, the right from 308 to 536 with the
// default gutter. Items above the blocks are appended last, so the list isn't in page order.
std::vector<TextItem> blocks_page(const Blocks& blocks) {
    const std::string run_on = "the running text goes on into the next line";
    const std::string ends = "and this sentence of the text ends here.";
    std::vector<TextItem> items;
    const float right = 300.0f + blocks.gutter;
    for (int line = 0; line < 12; ++line) {
        const float y = 700.0f - 12.5f * static_cast<float>(line);
        const std::string& text = blocks.all_lines_end_sentences || line % 4 == 3 ? ends : run_on;
        const float left_end = line == 5 && blocks.crossing_line_end > 0.0f ? blocks.crossing_line_end : 300.0f;
        if (blocks.left_heading && line == 0) {
            items.push_back(word("Abstract", 72.0f, y, 60.0f, 1, 14.0f));
            items.push_back(word(text, right, y, 228.0f));
            continue;
        }
        if (blocks.lines_joined_over_the_gutter && line % 3 == 1) {
            items.push_back(word(text + "   " + text, 72.0f, y, right + 228.0f - 72.0f));
            continue;
        }
        items.push_back(word(text, 72.0f, y, left_end - 72.0f));
        if (line < blocks.right_lines) items.push_back(word(text, right, y, 228.0f));
    }
    if (blocks.labels_over_the_gutter_above) {
        // All three items cover the gutter: 290 to 310, 298 to 320 and 72 to 402.
        items.push_back(word("Gland", 290.0f, 760.0f, 20.0f));
        items.push_back(word("Union", 298.0f, 740.0f, 22.0f));
        items.push_back(word("Figure 1. A caption set across both columns above them.", 72.0f, 725.0f, 330.0f));
    }
    if (blocks.running_head) {
        // These pieces leave 272 to 360 open, so they don't block the channel. The expected top
        // still stays at 700, below their row.
        items.push_back(word("The Weekly Report of the Unit", 72.0f, 730.0f, 200.0f, 1, 14.0f));
        items.push_back(word("30th August to 5th September", 360.0f, 730.0f, 176.0f, 1, 14.0f));
    }
    return items;
}

// The pointers stay valid only while the vector lives and isn't resized.
std::vector<const TextItem*> refs(const std::vector<TextItem>& items) {
    std::vector<const TextItem*> out;
    for (const auto& item : items) out.push_back(&item);
    return out;
}

TEST(LayoutProseGutter, ChannelBetweenTwoBlocksOfRunningText) {
    struct Case {
        const char* name;
        Blocks blocks;
        bool found;
        float top;  // of the blocks' first row, when found
    };
    const Case cases[] = {
        {"an 8-unit gutter", {}, true, 700.0f},
        {"a running head above the blocks", {.running_head = true}, true, 700.0f},
        {"a heading opening the left block beside the right block's first line", {.left_heading = true}, true, 700.0f},
        {"labels and a caption over the gutter above the blocks", {.labels_over_the_gutter_above = true}, true, 725.0f},
        {"lines of the two blocks joined over the gutter", {.lines_joined_over_the_gutter = true}, true, 700.0f},
        {"cells that each end a sentence, as a table's", {.all_lines_end_sentences = true}, false, 0.0f},
        {"a line running into the gutter", {.crossing_line_end = 304.0f}, false, 0.0f},
        {"a gap narrower than 0.6 of the font size", {.gutter = 5.0f}, false, 0.0f},
        {"a block of seven lines", {.right_lines = 7}, false, 0.0f},
    };
    for (const auto& c : cases) {
        const auto items = blocks_page(c.blocks);
        // A named variable is needed because the one-element span points at it. It is 304 for the
        // gutter of 8.
        const float near_x = 300.0f + c.blocks.gutter * 0.5f;
        const auto found = clear_prose_gutter(refs(items), std::span(&near_x, 1));
        ASSERT_EQ(found.has_value(), c.found) << c.name;
        if (!c.found) continue;
        // The top is 700, the first row of the blocks, except under the caption, where it is the
        // caption's own 725.
        EXPECT_EQ(found->top, c.top) << c.name;
        // With joined lines, only the existence of the gutter and its top are checked, not the
        // channel's edges.
        if (!c.blocks.lines_joined_over_the_gutter) {
            EXPECT_FLOAT_EQ(found->channel.left, 300.0f) << c.name;
            EXPECT_FLOAT_EQ(found->channel.right, 300.0f + c.blocks.gutter) << c.name;
        }
    }
}

}  // namespace
}  // namespace folioscope

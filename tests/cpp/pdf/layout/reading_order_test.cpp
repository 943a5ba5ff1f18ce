/*
 * Checks how page items become text lines in reading order, from single rules up to whole pages.
 * Some tests call one step directly: grouping items into lines, ordering a line's items, deciding
 * whether columns hold separate text, or measuring line spacing. The others go through lay_out,
 * which runs the complete layout_page_lines, and compare the tags or joined texts of the resulting
 * lines. The page builders put a tag such as "L3" at the start of a line's text, so a wrong order
 * shows up as a wrong list of tags.
 */
#include "layout/reading_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::add_text_line;
using testing_pages::word;

// Items are joined by one space each, so an item that starts with its own space shows up with two,
// as in "8  Of these" below.
std::vector<std::string> line_texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        std::string text;
        for (const auto& item : line.items) text += (text.empty() ? "" : " ") + item.text;
        out.push_back(text);
    }
    return out;
}

// Both empty arguments leave the layout with the items alone. Without a listed gap ratio a page
// uses 0.1, as the next but one test shows.
std::vector<TextLine> lay_out(std::vector<TextItem> items) { return layout_page_lines(std::move(items), {}, {}); }

TEST(LayoutReadingOrder, PageNumbersNearTheEdgesAreDropped) {
    struct Case {
        const char* text;
        float y;
        bool kept;
    };
    // A short number alone is dropped at 750 and at 60 or 95, but kept at 720, at 100 and in the
    // middle of the page. Spaces around it don't save it, while five digits or a letter do. The
    // dropped item is the only one on its page, so no line is left at all.
    for (const Case& c : {Case{"12", 750, false}, Case{"12", 60, false}, Case{"12", 400, true},
                          Case{"12345", 750, true}, Case{"1a", 750, true}, Case{"p1", 60, true},
                          Case{" 7 ", 95, false}, Case{"12", 720, true}, Case{"12", 100, true}}) {
        const auto lines = lay_out({word(c.text, 300, c.y, 20)});
        EXPECT_EQ(lines.size(), c.kept ? 1u : 0u) << c.text << " at " << c.y;
    }
}

TEST(LayoutReadingOrder, PagesAscendAndCarryTheirWordGap) {
    const auto lines = layout_page_lines(
        {word("c", 0, 500, 5, 3), word("a", 0, 500, 5, 1), word("d", 0, 400, 5, 3), word("b", 0, 500, 5, 2)},
        {{2, 0.25f}}, {});
    EXPECT_EQ(line_texts(lines), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(lines[0].page, 1u);
    EXPECT_FLOAT_EQ(lines[0].word_gap_ratio, 0.1f);
    EXPECT_FLOAT_EQ(lines[1].word_gap_ratio, 0.25f);
    EXPECT_TRUE(lay_out({}).empty());
}

TEST(LayoutReadingOrder, GroupingIntoLines) {
    // The height tolerance depends on the direction. The open line runs from 100 to 142. An item
    // near its end may stand 1 off, but one that goes back to its left edge may not: there 0.4 and
    // 0.5 still join and 1 opens a new line. A drop of 3 opens one even at the right end.
    struct Case {
        const char* name;
        float x;
        float y;
        std::size_t lines;
    };
    // The line opened by an item at (100, 500) that a second item of 20
    // width follows, then the tested item.
    for (const Case& c : {Case{"to the right, 1 above", 140, 501, 1}, Case{"same left edge, 1 above", 103, 501, 2},
                          Case{"same left edge, 0.4 above", 103, 500.4f, 1}, Case{"3 below", 140, 497, 2},
                          Case{"jump back left, 1 off", 105, 499, 2}, Case{"jump back left, 0.5 off", 105, 499.5f, 1}}) {
        const auto lines = group_items_into_lines({word("a", 100, 500, 20), word("b", 122, 500, 20), word("c", c.x, c.y)}, 0.1f);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
    }
}

// A reference mark raised 5.5 over a line of size 12 stays on it after the
// word it marks (the word assembly has put it there); a number beside no
// word's end does not.
TEST(LayoutReadingOrder, RaisedReferenceMarksStayOnTheirLine) {
    // Marks are 4 wide and of size 8, against size 12 for the body text.
    const auto mark = [](const char* text, float x, float y) { return word(text, x, y, 4, 1, 8.0f); };
    const auto body = [](const char* text, float x, float y, float width) { return word(text, x, y, width, 1, 12.0f); };
    // In the first case the word ends at 100 + 40 = 140, just where the mark starts, and the text
    // goes on at 144, where the mark ends. In the second the word ends at 76 and the number starts
    // at 92, so it opens a new line with the text that shares its height of 504.
    struct Case {
        const char* name;
        std::vector<TextItem> items;
        std::vector<std::string> expected;
    } cases[] = {
        {"after its word", {body("2006-07.", 100, 500, 40), mark("8", 140, 505.5f), body(" Of these", 144, 500, 40)},
         {"2006-07. 8  Of these"}},
        {"beside no word's end", {body("Other", 36, 500, 40), mark("56", 92, 504), body("Self-employment", 115, 504, 60)},
         {"Other", "56 Self-employment"}},
    };
    for (const Case& c : cases) {
        std::vector<TextItem> items;
        for (const TextItem& item : c.items) items.push_back(item);
        EXPECT_EQ(line_texts(group_items_into_lines(std::move(items), 0.1f)), c.expected) << c.name;
    }
}

TEST(LayoutReadingOrder, OutOfOrderInputIsSortedOnlyWithEnoughJumps) {
    // The heights 400, 600, 100, 300 jump upwards twice, and the items keep their given order. The
    // fifth item at 700 adds a third jump, which makes the whole list be sorted from the top down.
    const std::vector<TextItem> scrambled = {word("2", 0, 400), word("1", 0, 600), word("4", 0, 100), word("3", 0, 300)};
    EXPECT_EQ(line_texts(group_items_into_lines(scrambled, 0.1f)), (std::vector<std::string>{"2", "1", "4", "3"}));
    auto five = scrambled;
    five.push_back(word("0", 0, 700));
    EXPECT_EQ(line_texts(group_items_into_lines(five, 0.1f)), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST(LayoutReadingOrder, RightToLeftLines) {
    struct Case {
        std::vector<std::string> texts;
        bool right_to_left;
    };
    // Digits don't turn an Arabic line around, but five Latin letters against two Hebrew ones do.
    // The Chinese, Japanese and Korean cases also take three bytes per character, so the byte
    // length alone can't decide the direction.
    const std::vector<Case> cases = {
        {{"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD"}, true},
        {{"\u0645\u0631\u062D\u0628\u0627", "123"}, true},
        // The blocks' edges in UTF-8: Samaritan and presentation forms take
        // three bytes, N'Ko ends the two-byte range.
        {{"\u0800\u0801", "\uFB50"}, true},
        {{"\u07CA\u07FF", "\uFEFC"}, true},
        {{"\uFB1D", "\u08A0"}, true},
        {{"\u05D0\u05D1", "Latin"}, false},
        {{"\u65E5\u672C", "\u8A9E"}, false},
        {{"\uD55C\uAD6D", "\uC5B4"}, false},
    };
    for (const auto& c : cases) {
        std::vector<TextItem> items = {word(c.texts[0], 100, 0), word(c.texts[1], 200, 0)};
        order_line_items(items);
        // Both items share one height, so the first one tells the direction: the item at 200 leads
        // a right-to-left line.
        EXPECT_EQ(items.front().x, c.right_to_left ? 200.0f : 100.0f) << c.texts[0];
    }
}

using Columns = std::vector<std::vector<TextLine>>;

// Each line holds one short word at x = 0, so it doesn't count as running text and the decision
// rests on line counts and heights.
std::vector<TextLine> lines_at(std::vector<float> ys) {
    std::vector<TextLine> lines;
    for (const float y : ys) lines.push_back(TextLine{{word("w", 0, y)}, y, 1, 0.1f});
    return lines;
}

// evenly(3, 700, 12) gives 700, 688 and 676.
std::vector<float> evenly(std::size_t count, float top, float step) {
    std::vector<float> ys;
    for (std::size_t i = 0; i < count; ++i) ys.push_back(top - step * static_cast<float>(i));
    return ys;
}

TEST(LayoutReadingOrder, MultiColumnDecision) {
    const std::vector<ColumnSpan> spans = {{50, 290}, {310, 550}};
    // A single column is never multi-column text, and four lines are too few beside fifty. With 20
    // and 22 lines the counts alone are enough.
    EXPECT_FALSE(is_multi_column_text(Columns{lines_at(evenly(30, 700, 12))}, spans));
    EXPECT_FALSE(is_multi_column_text(Columns{lines_at(evenly(4, 700, 12)), lines_at(evenly(50, 700, 12))}, spans));
    EXPECT_TRUE(is_multi_column_text(Columns{lines_at(evenly(20, 700, 12)), lines_at(evenly(22, 700, 12))}, spans));
    // 16 against 30 lines: true exactly when more than half of the 16 have a
    // line of the other column within 5.
    EXPECT_TRUE(is_multi_column_text(Columns{lines_at(evenly(16, 700, 12)), lines_at(evenly(30, 700, 12))}, spans));
    EXPECT_FALSE(is_multi_column_text(Columns{lines_at(evenly(16, 706, 12)), lines_at(evenly(30, 700, 12))}, spans));
    // The same lines off each other's baselines, each a line of running text
    // across its column: text columns.
    const auto prose_at = [](std::vector<float> ys, float left) {
        std::vector<TextLine> lines;
        for (const float y : ys) lines.push_back(TextLine{{word("a line of running text", left, y, 230)}, y, 1, 0.1f});
        return lines;
    };
    // Each line is 230 wide in a span of 240, which makes the columns pass although their heights
    // differ as in the case before.
    EXPECT_TRUE(is_multi_column_text(Columns{prose_at(evenly(16, 706, 12), 50), prose_at(evenly(30, 700, 12), 310)},
                                     spans));
}

TEST(LayoutReadingOrder, SidebarBesideText) {
    const auto narrow_lines = lines_at(evenly(6, 700, 100));
    const auto wide_lines = lines_at(evenly(30, 700, 14));
    EXPECT_TRUE(is_multi_column_text(Columns{wide_lines, narrow_lines},
                                     std::vector<ColumnSpan>{{50, 450}, {460, 630}}));
    EXPECT_FALSE(is_multi_column_text(Columns{wide_lines, narrow_lines},
                                      std::vector<ColumnSpan>{{50, 450}, {460, 610}}));
    EXPECT_TRUE(is_multi_column_text(Columns{narrow_lines, wide_lines},
                                     std::vector<ColumnSpan>{{50, 220}, {230, 630}}));
}

TEST(LayoutReadingOrder, MeanLineSpacing) {
    EXPECT_FLOAT_EQ(mean_line_spacing(lines_at({700})), 0.0f);
    // The order of the lines doesn't matter: from 700 down to 100 there are two steps, so the mean
    // is 600 / 2 = 300.
    EXPECT_FLOAT_EQ(mean_line_spacing(lines_at({700, 100, 400})), 300.0f);
}

// An article of two columns [72, 290] and [320, 540], `lines` lines each.
std::vector<TextItem> two_column_article(int lines) {
    // Left and right lines are added row by row, as a page read straight across would give them.
    // The layout has to separate the columns itself.
    std::vector<TextItem> items;
    for (int line = 0; line < lines; ++line) {
        const float y = 700.0f - 12.0f * static_cast<float>(line);
        add_text_line(items, "L" + std::to_string(line), 72, 290, y, line);
        add_text_line(items, "R" + std::to_string(line), 320, 540, y, line + 3);
    }
    return items;
}

std::vector<std::string> line_tags(const std::vector<TextLine>& lines) {
    std::vector<std::string> tags;
    for (const auto& line : lines) {
        const auto& text = line.items.front().text;
        // "L3. a line" gives "L3". Without a dot, find returns npos and the whole text is the tag,
        // as for "Title".
        tags.push_back(text.substr(0, text.find('.')));
    }
    return tags;
}

std::vector<std::string> column_tags(const std::string& column, int lines) {
    std::vector<std::string> tags;
    for (int line = 0; line < lines; ++line) tags.push_back(column + std::to_string(line));
    return tags;
}

TEST(LayoutReadingOrder, TwoColumnArticleReadsColumnByColumn) {
    auto items = two_column_article(40);
    // The title across both columns comes first.
    items.push_back(word("Title", 72, 740, 468));
    const auto lines = lay_out(std::move(items));
    auto expected = std::vector<std::string>{"Title"};
    for (const auto& tag : column_tags("L", 40)) expected.push_back(tag);
    for (const auto& tag : column_tags("R", 40)) expected.push_back(tag);
    EXPECT_EQ(line_tags(lines), expected);
    // The column lines are marked as such; the title across them is not.
    EXPECT_FALSE(lines[0].in_column);
    // Starts at the second line to leave out the title.
    EXPECT_TRUE(std::all_of(lines.begin() + 1, lines.end(), [](const TextLine& line) { return line.in_column; }));
    // Each column line holds that line's words only, left to right.
    EXPECT_EQ(lines[1].items.front().x, 72.0f);
    EXPECT_TRUE(std::is_sorted(lines[1].items.begin(), lines[1].items.end(),
                               [](const TextItem& a, const TextItem& b) { return a.x < b.x; }));
}

TEST(LayoutReadingOrder, ThreeColumnPageReadsInColumnOrder) {
    std::vector<TextItem> items;
    const float lefts[] = {50, 226, 402};
    const char* names[] = {"A", "B", "C"};
    // Each column is 160 wide with 16 between neighbours. The items arrive as A0, B0, C0, A1,
    // while the expected order finishes column A before B starts.
    for (int line = 0; line < 30; ++line) {
        for (int c = 0; c < 3; ++c) {
            add_text_line(items, names[c] + std::to_string(line), lefts[c], lefts[c] + 160,
                          700.0f - 12.0f * static_cast<float>(line), line + c);
        }
    }
    std::vector<std::string> expected;
    for (const char* name : names) {
        for (const auto& tag : column_tags(name, 30)) expected.push_back(tag);
    }
    EXPECT_EQ(line_tags(lay_out(items)), expected);
}

TEST(LayoutReadingOrder, StrayBlockComesAfterAllColumns) {
    auto items = two_column_article(30);
    // A footnote block at the bottom of the left column, far below its text.
    add_text_line(items, "F0", 72, 290, 250, 1);
    // The last text line stands at 700 - 12 * 29 = 352, so the block at 250 begins 102 below it,
    // against a line step of 12. It is therefore read after R29 rather than straight after L29.
    add_text_line(items, "F1", 72, 290, 238, 2);
    auto expected = column_tags("L", 30);
    for (const auto& tag : column_tags("R", 30)) expected.push_back(tag);
    expected.push_back("F0");
    expected.push_back("F1");
    EXPECT_EQ(line_tags(lay_out(items)), expected);
}

TEST(LayoutReadingOrder, ColumnsOfOneTableMergeIntoRows) {
    // Few lines per column: read row by row, and lines less than 3 apart merge.
    std::vector<TextItem> items;
    for (int row = 0; row < 25; ++row) {
        const float y = 700.0f - 20.0f * static_cast<float>(row);
        add_text_line(items, "K" + std::to_string(row), 72, 290, y, row);
        // Rows 0, 6, 12, 18 and 24 get a value, which makes five lines beside 25. Each stands 1
        // below its key, close enough to merge.
        if (row % 6 == 0) add_text_line(items, "V" + std::to_string(row), 320, 540, y - 1.0f, row);
    }
    const auto lines = lay_out(items);
    // Unmerged, the page would give 30 lines. A merged line keeps the key's height of 700, not the
    // value's 699.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].items.front().text.substr(0, 2), "K0");
    EXPECT_EQ(lines[0].items.back().text.substr(0, 2), "V0");
    EXPECT_FLOAT_EQ(lines[0].y, 700.0f);
}

TEST(LayoutReadingOrder, SpanningRowsAndColumnBoundaries) {
    // Columns [50, 290] and [310, 550]. A row of touching words from 50 to 550
    // runs across the page; with a gap from 280 to 300 it breaks at the
    // boundary 290 and its words stay in their columns.
    for (const bool gap_at_boundary : {false, true}) {
        std::vector<TextItem> items;
        // Words start every 50 and are 48 wide, so only 2 separates neighbours, and word 4 covers
        // 250 to 298, over the boundary.
        for (int w = 0; w < 10; ++w) {
            float x = 50.0f + 50.0f * static_cast<float>(w);
            float width = 48.0f;
            if (gap_at_boundary && w == 4) width = 30.0f;  // 250..280, then 300..
            if (gap_at_boundary && w == 5) x = 300.0f, width = 48.0f;
            items.push_back(word("s" + std::to_string(w), x, 700, width));
        }
        for (int line = 0; line < 30; ++line) {
            const float y = 650.0f - 12.0f * static_cast<float>(line);
            items.push_back(word("l" + std::to_string(line), 50, y, 240));
            items.push_back(word("r" + std::to_string(line), 310, y, 240));
        }
        const auto lines = lay_out(items);
        if (!gap_at_boundary) {
            // The unbroken row stays one line before both columns. With the gap, the first line
            // holds just s0 to s4, and the other five words go to the right column.
            EXPECT_EQ(lines.front().items.size(), 10u);
            EXPECT_EQ(lines[1].items.front().text, "l0");
        } else {
            EXPECT_EQ(lines.front().items.front().text, "s0");
            EXPECT_EQ(lines.front().items.size(), 5u);
        }
    }
}

// A page of one column holding a box of two short columns (a story of six
// lines beside one of seven, at their own leadings) between lines across
// the page: too few items for the page's column search.
struct BoxCase {
    // Names the case in failure messages.
    const char* name;
    float right_top;
    // Also sets the number of right lines in box_page: 13.5, the left story's step, gives six, and
    // another value gives seven.
    float right_step;
    bool line_across_the_gutter;  // one more line crossing the gutter halfway down
    bool read_in_columns;
};

// Left lines start at 80 and end between 258 and 270. Right lines all end at 532 and start at 352
// or 360, so a wide channel stays open unless the note from 200 to 400 crosses it. The final sort
// is stable, so items of equal height keep the left one first, which matters for the level rows.
std::vector<TextItem> box_page(const BoxCase& box) {
    std::vector<TextItem> items;
    items.push_back(word("Title of the page set across it", 72, 720, 468));
    items.push_back(word("An introduction running across the whole page", 72, 700, 468));
    for (int line = 0; line < 6; ++line) {
        const float y = 660.0f - 13.5f * static_cast<float>(line);
        items.push_back(word("L" + std::to_string(line) + ". a line of the left story", 80, y, 190.0f - 6.0f * static_cast<float>(line % 3)));
    }
    const int right_lines = box.right_step == 13.5f ? 6 : 7;
    for (int line = 0; line < right_lines; ++line) {
        const float y = box.right_top - box.right_step * static_cast<float>(line);
        const float width = 180.0f - 8.0f * static_cast<float>(line % 2);
        items.push_back(word("R" + std::to_string(line) + ". a line of the right story", 532 - width, y, width));
    }
    if (box.line_across_the_gutter) items.push_back(word("X. a note set across the gutter", 200, 620, 200));
    items.push_back(word("Z. A closing line running across the page", 72, 560, 468));
    // The extraction hands the items over from the top of the page down.
    std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) { return a.y > b.y; });
    return items;
}

TEST(LayoutReadingOrder, BoxOfTwoShortColumnsReadsColumnByColumnUnlessItsRowsStandLevel) {
    // With their own leadings the stories start 2 apart, nearly meet in the second row (646.5 and
    // 646.4) and then drift apart, to 592.5 against 600 in the sixth. With level rows both stories
    // share all six heights, as the rows of a table do.
    const BoxCase cases[] = {
        {"own leadings", 658.0f, 11.6f, false, true},
        {"level rows", 660.0f, 13.5f, false, false},
        {"a line crossing the gutter", 658.0f, 11.6f, true, false},
    };
    // The first two entries hold no dot and keep their full text, while the closing line is cut to
    // "Z".
    const std::vector<std::string> in_columns = {"Title of the page set across it",
                                                 "An introduction running across the whole page",
                                                 "L0", "L1", "L2", "L3", "L4", "L5",
                                                 "R0", "R1", "R2", "R3", "R4", "R5", "R6", "Z"};
    for (const auto& box : cases) {
        const auto lines = lay_out(box_page(box));
        if (box.read_in_columns) {
            EXPECT_EQ(line_tags(lines), in_columns) << box.name;
        } else {
            // Read across: the first left and right lines form one row.
            const auto texts = line_texts(lines);
            // Only the joined first row is looked for, not the full order. With the crossing note,
            // L0 at 660 and R0 at 658 still have to share a line.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
                return text.starts_with("L0") && text.find("R0") != std::string::npos;
            })) << box.name;
        }
    }
}

}  // namespace
}  // namespace folioscope

#include "layout/text_columns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf_support/page_builders.hpp"
#include "layout/body_font.hpp"
#include "layout/text_measures.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

std::vector<const TextItem*> refs(const std::vector<TextItem>& items) {
    std::vector<const TextItem*> out;
    for (const auto& item : items) out.push_back(&item);
    return out;
}

void expect_spans(const std::vector<ColumnSpan>& spans, std::vector<std::pair<float, float>> expected) {
    ASSERT_EQ(spans.size(), expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_FLOAT_EQ(spans[i].left, expected[i].first) << i;
        EXPECT_FLOAT_EQ(spans[i].right, expected[i].second) << i;
    }
}

TEST(LayoutBodyFont, MostFrequentSizeSmallerKeyOnTies) {
    std::vector<TextItem> items;
    for (int i = 0; i < 5; ++i) items.push_back(word("a", 0, 0, 0, 1, 10.0f));
    for (int i = 0; i < 5; ++i) items.push_back(word("a", 0, 0, 0, 1, 11.5f));
    for (int i = 0; i < 20; ++i) items.push_back(word("a", 0, 0, 0, 1, 8.0f));
    auto stats = compute_body_font_size(items);
    EXPECT_FLOAT_EQ(stats.body_size, 10.0f);
    EXPECT_EQ(stats.histogram.total, 10u);
    EXPECT_EQ(stats.histogram.weights.at(115), 5u);

    items.assign(3, word("a", 0, 0, 0, 1, 10.98f));
    items.push_back(word("a", 0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN()));
    items.push_back(word("a", 0, 0, 0, 1, 1e30f));  // saturates, never wraps
    stats = compute_body_font_size(items);
    EXPECT_EQ(stats.histogram.weights.at(109), 3u);
    EXPECT_FLOAT_EQ(stats.body_size, 10.9f);
    EXPECT_EQ(stats.histogram.total, 4u);

    EXPECT_FLOAT_EQ(compute_body_font_size({}).body_size, 12.0f);
    EXPECT_EQ(compute_body_font_size(std::vector<TextItem>{word("a", 0, 0, 0, 1, 8.9f)}).histogram.total, 0u);
}

TEST(LayoutBodyFont, PagesCountedOnceSumToTheDocumentsCount) {
    // Page 1 is mostly 10 pt, page 2 mostly 11.5 pt with many footnote
    // words; only the pages' sum says which size the document is set in.
    std::vector<TextItem> first;
    for (int i = 0; i < 6; ++i) first.push_back(word("body", 0, 0, 0, 1, 10.0f));
    for (int i = 0; i < 9; ++i) first.push_back(word("note", 0, 0, 0, 1, 7.0f));
    std::vector<TextItem> second;
    for (int i = 0; i < 4; ++i) second.push_back(word("body", 0, 0, 0, 2, 11.5f));
    for (int i = 0; i < 3; ++i) second.push_back(word("rule", 0, 0, 0, 2, 10.0f));
    second.push_back(word("odd", 0, 0, 0, 2, std::numeric_limits<float>::quiet_NaN()));
    const std::vector<PageTextSizes> pages{measure_page_text_sizes(first), measure_page_text_sizes(second)};
    EXPECT_EQ(measure_page_text_sizes(second).body_print_items.most_frequent(), 115);

    std::vector<TextItem> all = first;
    all.insert(all.end(), second.begin(), second.end());
    const BodyFontStats whole = compute_body_font_size(all);
    const BodyFontStats summed = document_body_font_stats(pages);
    EXPECT_FLOAT_EQ(summed.body_size, 10.0f);
    EXPECT_FLOAT_EQ(summed.body_size, whole.body_size);
    EXPECT_EQ(summed.histogram.weights, whole.histogram.weights);
    EXPECT_EQ(summed.histogram.total, 13u);
    EXPECT_FLOAT_EQ(document_body_font_stats({}).body_size, 12.0f);
}

TEST(LayoutBodyFont, PageTextIsCountedInBytesAtEveryUsableSize) {
    const struct {
        float size;
        const char* text;
        std::uint64_t bytes;  // counted under the size's key
    } cases[] = {
        {7.0f, "note", 4},          // small print counts as text, not as a body vote
        {9.99f, "caf\u00e9", 5},  // rounded key 100, with 10 pt text; UTF-8 bytes
        {0.0f, "zero", 0},
        {-4.0f, "turned", 0},
        {std::numeric_limits<float>::quiet_NaN(), "nan", 0},
        {std::numeric_limits<float>::infinity(), "inf", 0},
    };
    for (const auto& c : cases) {
        const PageTextSizes page = measure_page_text_sizes(std::vector<TextItem>{word(c.text, 0, 0, 0, 1, c.size)});
        EXPECT_EQ(page.text_bytes.total, c.bytes) << c.text;
        if (c.bytes > 0) {
            EXPECT_EQ(page.text_bytes.weight_of(rounded_size_key(c.size)), c.bytes) << c.text;
        }
        EXPECT_EQ(page.body_print_items.total, c.size >= 9.0f ? 1u : 0u) << c.text;
    }
}

// `lines` items per column, one per line, at the given lefts and widths.
std::vector<TextItem> columns_page(const std::vector<std::pair<float, float>>& columns, int lines) {
    std::vector<TextItem> items;
    for (int line = 0; line < lines; ++line) {
        for (const auto& [x, width] : columns) items.push_back(word("text", x, 700.0f - 12.0f * static_cast<float>(line), width));
    }
    return items;
}

TEST(LayoutColumns, DegeneratePagesGiveOneSpanOrNone) {
    auto items = columns_page({{72, 218}, {320, 220}}, 30);
    EXPECT_TRUE(detect_columns(items, 2, false).empty());
    std::vector<TextItem> nineteen(items.begin(), items.begin() + 19);
    expect_spans(detect_columns(nineteen, 1, false), {{72, 540}});
    auto narrow = columns_page({{72, 50}, {200, 60}}, 30);  // text spans 188 units
    expect_spans(detect_columns(narrow, 1, false), {{72, 260}});
    // A stray item at an absurd position never sizes the histogram.
    items.push_back(word("x", 3e37f, 500, 10));
    EXPECT_EQ(detect_columns(items, 1, false).size(), 1u);
    items.back().x = std::numeric_limits<float>::infinity();
    EXPECT_EQ(detect_columns(items, 1, false).size(), 1u);
}

TEST(LayoutColumns, CleanGutterSplitsAtItsMiddle) {
    auto items = columns_page({{72, 218}, {320, 220}}, 30);
    expect_spans(detect_columns(items, 1, false), {{72, 305}, {305, 540}});
    // A title across both columns is too wide to fill the gutter.
    items.push_back(word("A title across the page", 72, 760, 468));
    expect_spans(detect_columns(items, 1, false), {{72, 305}, {305, 540}});
    // A narrow item in the gutter on every line closes it.
    for (int line = 0; line < 30; ++line) items.push_back(word("x", 295, 700.0f - 12.0f * static_cast<float>(line), 20));
    EXPECT_EQ(detect_columns(items, 1, true).size(), 1u);
}

TEST(LayoutColumns, NarrowOrMarginalRunsAreNoGutters) {
    // A 6-unit gap (3 bins) is too narrow.
    expect_spans(detect_columns(columns_page({{72, 218}, {296, 244}}, 30), 1, true), {{72, 540}});
    // A 16-unit gap whose middle (10 units in) lies within 5 % of the 288
    // units of text from its edge.
    expect_spans(detect_columns(columns_page({{72, 2}, {90, 130}, {222, 138}}, 30), 1, true), {{72, 360}});
}

TEST(LayoutColumns, BulletColumnIsNoTextColumn) {
    for (const int bullets : {8, 7}) {
        std::vector<TextItem> items;
        for (int line = 0; line < 20; ++line) {
            const float y = 700.0f - 12.0f * static_cast<float>(line);
            items.push_back(word("item text", 100, y, 300));
            if (line < 10) items.push_back(word(line < bullets ? " \u2022 " : "a", 72, y, 6));
        }
        EXPECT_EQ(detect_columns(items, 1, false).size(), bullets == 8 ? 1u : 2u) << bullets;
    }
}

TEST(LayoutColumns, TablePageUsesOnlyClearGutters) {
    // Columns without a 15 % clear band but with a 20-unit gap between them:
    // found by the widest-gap split unless the page holds a table.
    auto items = columns_page({{72, 200}, {292, 200}}, 30);
    for (int line = 0; line < 30; line += 5) items.push_back(word("bridge", 250, 700.0f - 12.0f * static_cast<float>(line), 80));
    EXPECT_EQ(detect_columns(items, 1, true).size(), 1u);
    const auto spans = detect_columns(items, 1, false);
    ASSERT_EQ(spans.size(), 1u);  // bridges close the widest gap too
    auto clean = columns_page({{72, 200}, {292, 200}}, 30);
    clean.push_back(word("x", 100, 300, 5));
    EXPECT_EQ(detect_columns(clean, 1, true).size(), 2u);
}

TEST(LayoutColumns, FourAcceptedRunsKeepTheThreeBest) {
    // Five blocks with gaps of 8, 18, 12 and 18 units: scores 4, 9, 6, 9 (x the
    // side counts, all equal); the 8-unit gutter is dropped.
    std::vector<TextItem> items;
    const std::vector<std::pair<float, float>> blocks = {{0, 100}, {108, 100}, {226, 100}, {338, 100}, {456, 100}};
    for (int line = 0; line < 12; ++line) {
        for (const auto& [x, w] : blocks) items.push_back(word("w", x, 700.0f - 12.0f * static_cast<float>(line), w));
    }
    const auto spans = detect_columns(items, 1, false);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_FLOAT_EQ(spans[0].right, 217.0f);
    EXPECT_FLOAT_EQ(spans[1].right, 332.0f);
    EXPECT_FLOAT_EQ(spans[2].right, 447.0f);
}

// A few runs are judged by a pass over the items, many by ordering them
// once; runs that lie past every item are rejected either way, so adding
// them must leave the result alone. Items sit on the gutters exactly (left
// edge, right end, centre), some are bullets, some have no y or no x.
TEST(LayoutColumns, FewAndManyGutterRunsJudgedAlike) {
    std::uint32_t state = 7;
    const auto next = [&](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<GapRun> runs = {{100, 110}, {150, 151}, {60, 70}};  // gutters at 210, 301, 130
    const std::vector<float> gutters = {210.0f, 301.0f, 130.0f};
    for (int page = 0; page < 40; ++page) {
        std::vector<TextItem> items;
        for (int i = 0; i < 60; ++i) {
            const float gutter = gutters[next(3)];
            const float y = 700.0f - 12.0f * static_cast<float>(next(40));
            switch (next(6)) {
                case 0: items.push_back(word("left", gutter, y, 40.0f)); break;           // starts on it
                case 1: items.push_back(word("right", gutter - 40.0f, y, 40.0f)); break;  // ends on it
                case 2: items.push_back(word("mid", gutter - 20.0f, y, 40.0f)); break;    // centred on it
                case 3: items.push_back(word("\u2022", static_cast<float>(next(500)), y, 6.0f)); break;
                case 4: items.push_back(word("odd", next(2) ? nan : static_cast<float>(next(500)), next(2) ? nan : y)); break;
                default: items.push_back(word("text", static_cast<float>(next(500)), y, static_cast<float>(next(120))));
            }
        }
        items.push_back(word("edge", 0.0f, 700.0f, 10.0f));  // the page's left edge, at 0
        const auto page_refs = refs(items);
        std::vector<GapRun> many = runs;
        for (std::size_t k = 0; k < 3; ++k) many.push_back({5000 + k, 5000 + k});
        for (const bool by_centre : {true, false}) {
            const auto few_spans = split_at_gutters(runs, page_refs, 0.0f, 600.0f, by_centre);
            const auto many_spans = split_at_gutters(many, page_refs, 0.0f, 600.0f, by_centre);
            ASSERT_EQ(few_spans.size(), many_spans.size()) << page << " " << by_centre;
            for (std::size_t k = 0; k < few_spans.size(); ++k) {
                EXPECT_EQ(few_spans[k].left, many_spans[k].left) << page;
                EXPECT_EQ(few_spans[k].right, many_spans[k].right) << page;
            }
        }
    }
}

TEST(LayoutColumns, WidestGapSplit) {
    std::vector<TextItem> items;
    for (int line = 0; line < 15; ++line) {
        items.push_back(word("l", 50, 700.0f - 10.0f * static_cast<float>(line), 200));
        items.push_back(word("r", 280, 700.0f - 10.0f * static_cast<float>(line), 220));
    }
    expect_spans(split_two_columns(refs(items), 50, 500), {{50, 265}, {265, 500}});
    for (auto& item : items) {
        if (item.text == "r") item.x = 264, item.width = 236;  // gap 14
    }
    EXPECT_TRUE(split_two_columns(refs(items), 50, 500).empty());
    items.clear();
    for (int line = 0; line < 15; ++line) {
        items.push_back(word("l", 50, 700.0f - 10.0f * static_cast<float>(line), 20));
        items.push_back(word("r", 110, 700.0f - 10.0f * static_cast<float>(line), 390));  // split at 90, 40 from the left
    }
    EXPECT_TRUE(split_two_columns(refs(items), 50, 500).empty());
}

// Lines of `per_line` members in a span [100, 300].
std::vector<TextItem> prose_span(int lines, int per_line, int full_lines, float line_gap = 12.0f) {
    std::vector<TextItem> items;
    for (int line = 0; line < lines; ++line) {
        const float y = 700.0f - line_gap * static_cast<float>(line);
        const float width = line < full_lines ? 180.0f / static_cast<float>(per_line) : 10.0f;
        for (int m = 0; m < per_line; ++m) items.push_back(word("w", 105.0f + width * static_cast<float>(m), y, width));
    }
    return items;
}

TEST(LayoutColumns, ProseTest) {
    const ColumnSpan span{100, 300};
    EXPECT_TRUE(is_prose_column(std::span(&span, 1), refs(prose_span(8, 3, 8))));
    const ColumnSpan narrow{100, 219};
    EXPECT_FALSE(is_prose_column(std::span(&narrow, 1), refs(prose_span(8, 3, 8))));
    EXPECT_FALSE(is_prose_column(std::span(&span, 1), refs(prose_span(10, 4, 10))));  // 4 per line
    EXPECT_FALSE(is_prose_column(std::span(&span, 1), refs(prose_span(8, 3, 3))));    // 0.375 full
    EXPECT_TRUE(is_prose_column(std::span(&span, 1), refs(prose_span(8, 3, 4))));
    // A member 2.9 below the line's first y shares its line; 3.0 opens one.
    auto items = prose_span(8, 1, 8);
    items.push_back(word("w", 105, 700 - 2.9f, 10));
    EXPECT_TRUE(is_prose_column(std::span(&span, 1), refs(items)));
    items.back().y = 697.0f;  // 9 lines of 9 members
    EXPECT_TRUE(is_prose_column(std::span(&span, 1), refs(items)));
    EXPECT_FALSE(is_prose_column(std::span(&span, 1), refs(prose_span(7, 1, 7))));  // 7 members
}

// Two prose columns with a narrow item across the gutter on every fourth
// line, so the gutter is only a valley of the coverage profile.
std::vector<TextItem> bridged_columns(int lines) {
    std::vector<TextItem> items;
    for (int line = 0; line < lines; ++line) {
        const float y = 700.0f - 12.0f * static_cast<float>(line);
        items.push_back(word("left", 72, y, 210));
        items.push_back(word("right", 330, y, 210));
        if (line % 4 == 0) items.push_back(word("bridge", 270, y, 72));
    }
    return items;
}

TEST(LayoutColumns, ValleySearchOnlyFromHundredItems) {
    const auto hundred = bridged_columns(40);  // 80 + 10 items
    ASSERT_LT(hundred.size(), 100u);
    EXPECT_EQ(detect_columns(hundred, 1, false).size(), 1u);
    const auto more = bridged_columns(48);  // 96 + 12 items
    const auto spans = detect_columns(more, 1, false);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_GT(spans[0].right, 282.0f);
    EXPECT_LT(spans[0].right, 330.0f);
    EXPECT_EQ(detect_columns(more, 1, true).size(), 1u);
}

}  // namespace
}  // namespace folioscope

namespace folioscope {
namespace {

TEST(LayoutTotalOrder, SortsAsIeeeTotalOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {1.0f, nan, -0.0f, inf, -nan, 0.0f, -1.0f, -inf};
    std::stable_sort(values.begin(), values.end(), total_less);
    EXPECT_TRUE(std::isnan(values.front()) && std::signbit(values.front()));
    EXPECT_EQ(values[1], -inf);
    EXPECT_EQ(values[2], -1.0f);
    EXPECT_TRUE(values[3] == 0.0f && std::signbit(values[3]));
    EXPECT_TRUE(values[4] == 0.0f && !std::signbit(values[4]));
    EXPECT_EQ(values[5], 1.0f);
    EXPECT_EQ(values[6], inf);
    EXPECT_TRUE(std::isnan(values.back()) && !std::signbit(values.back()));
}

}  // namespace
}  // namespace folioscope

/*
 * Checks how a single line is judged, from its text alone up to its final kind. The first tests
 * look at plain strings, the next ones at size and structure tags, and the last one at the whole
 * decision, which also depends on the open blocks and on figures measured for the document. Most
 * tests run a table of cases, and each failure prints the text, size or name of its case.
 */
#include "writer/line_kinds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "line_builders.hpp"

namespace folioscope {
namespace {

using test::make_line;

TEST(ListItemTest, BulletsNumbersAndLetters) {
    struct Case {
        const char* text;
        bool list;
    };
    const Case cases[] = {
        {"\u2022 Item", true},   {"- dash", true},      {"* star", true},         {"\u25E6 hollow", true},
        {"  \u25CF indented", true}, {"\u2022Item", false}, {"-dash", false},
        {"1. First", true},      {"12) Second", true},  {"a) Third", true},       {"B. Fourth", true},
        {"(i)", true},           {"(iv)", false},       {"(\u00E9) accent", true},
        {"1.5 mm of rain", true}, {"12:30", false},     {".5 percent", true},     {"2024 was a year", false},
        {"A1. code", false},     {"", false},
        // A marker followed by more markers only opens no item.
        {"\u25CF \u25CF \u25CF", false}, {"\u2022 \u2022", false}, {"* * *", false}, {"- \u25CF 5", true},
        {"\u25CF \u00A9", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_list_item(c.text), c.list) << c.text;
}

// Figure and Table need a label after them, such as a number, "#2" or "(a)", and the word alone or
// followed by plain text is no caption. Note and Source open a caption by their colon, without a
// number. The word must start the line, apart from leading spaces, and plurals do not match.
TEST(CaptionTest, PrefixesAndNumberedLabels) {
    struct Case {
        const char* text;
        bool caption;
    };
    const Case cases[] = {
        {"Figure 3: Results", true}, {"FIGURE 3", true},        {"Table (a)", true},  {"table #2", true},
        {"SOURCE: survey", true},    {"  Fig. 2 map", true},   {"Gr\u00E1fico 2", true}, {"Note: x", true},
        {"Nota: x", true},           {"Figure shows", false},  {"Tables 3", false},  {"Notes: x", false},
        {"Figure", false},           {"Table   7 totals", true}, {"The figure 3", false},
        // Non-ASCII capitals lower-case to no ASCII "figure" or "table".
        {"F\u0130GURE 3", false},   {"T\u00C1BLE 3", false},  {"TABLE 2 totals", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_caption_line(c.text), c.caption) << c.text;
}

// With tiers, a size is matched to a near tier: 18.3 takes the second. A size of 16 fits neither
// tier but is still large, so it gets the level after the last one, 3. Without tiers the ratio to
// the body size decides: 2.0, 1.5, 1.25 and 1.2 give levels 1 to 4. The 13 line gets no level once
// tiers exist, although its ratio of 1.3 would give one without them.
TEST(HeadingLevelTest, SizeAgainstTiersAndBody) {
    const std::vector<float> tiers = {24.0f, 18.0f};
    struct Case {
        float size;
        bool with_tiers;
        std::optional<int> level;
    };
    const Case cases[] = {
        {18.3f, true, 2}, {24.0f, true, 1}, {16.0f, true, 3}, {13.0f, true, std::nullopt},
        {20.0f, false, 1}, {15.0f, false, 2}, {12.5f, false, 3}, {12.0f, false, 4}, {11.9f, false, std::nullopt},
    };
    for (const Case& c : cases) {
        TextLine line = make_line({{.text = "Title", .size = c.size}}, 500.0f);
        // An empty span selects the rule by ratio. The span does not own the sizes, so the vector
        // of tiers has to outlive it.
        std::span<const float> used = c.with_tiers ? std::span<const float>(tiers) : std::span<const float>();
        EXPECT_EQ(heading_level(line, used, nullptr, 10.0f), c.level) << c.size;
    }
}

// The outer key is the page. It matches the default page of make_line, so the lines built below
// find their roles without naming a page.
StructRoleMap roles_on_page_one(std::initializer_list<std::pair<std::int64_t, StructRole>> roles) {
    StructRoleMap map;
    for (const auto& [mcid, kind] : roles) map[1][mcid] = kind;
    return map;
}

TEST(HeadingLevelTest, StructureTagsDecideBeforeSize) {
    StructRoleMap map = roles_on_page_one({{1, StructRole::H3}, {2, StructRole::Span},
                                           {3, StructRole::H2}, {4, StructRole::P}});
    map[1][5] = StructRole::Custom;
    // No tiers are passed, so whenever the tags decide nothing, the ratio to a body size of 10
    // does: size 20 gives level 1 and size 10 gives none. That shows which of the two rules
    // produced a result.
    auto tagged = [&](std::vector<std::int64_t> ids, float size) {
        std::vector<test::ItemSpec> items;
        for (std::int64_t id : ids) items.push_back({.text = "w", .size = size, .mcid = id});
        return heading_level(make_line(items, 500.0f), {}, &map, 10.0f);
    };
    EXPECT_EQ(tagged({1}, 10.0f), 3);              // body size, tagged H3
    EXPECT_EQ(tagged({2, 3}, 10.0f), 2);           // Span passed over, then H2
    EXPECT_EQ(tagged({4}, 10.0f), std::nullopt);   // P: size decides
    EXPECT_EQ(tagged({4}, 20.0f), 1);
    EXPECT_EQ(tagged({5}, 10.0f), std::nullopt);   // a custom role is no heading
    EXPECT_EQ(tagged({99}, 10.0f), std::nullopt);  // id without a role
}

// Div says nothing about the content, so the search goes on to the next item and finds BlockQuote.
// Custom is returned here, although it gives no heading level in the test above.
TEST(StructureTypeTest, SkipsNeutralRolesAndKeepsCustomOnes) {
    StructRoleMap map = roles_on_page_one({{1, StructRole::Div}, {2, StructRole::BlockQuote}});
    map[1][3] = StructRole::Custom;
    auto type_of = [&](std::vector<std::optional<std::int64_t>> ids) {
        std::vector<test::ItemSpec> items;
        for (auto id : ids) items.push_back({.text = "w", .mcid = id});
        return line_structure_type(make_line(items, 500.0f), &map);
    };
    EXPECT_EQ(type_of({std::nullopt}), std::nullopt);
    EXPECT_EQ(type_of({1, 2}), StructRole::BlockQuote);
    EXPECT_EQ(type_of({3}), StructRole::Custom);
    // Marked content ids are looked up per page: id 2 has a role on page 1, but the same id on
    // page 2 finds none.
    EXPECT_EQ(line_structure_type(make_line({{.text = "w", .mcid = 2}}, 1.0f, 2), &map), std::nullopt);
    EXPECT_EQ(line_structure_type(make_line({{.text = "w", .mcid = 2}}, 1.0f), nullptr), std::nullopt);
}

// The kind of a line and what the writer closes before it, decided from the
// line and the open blocks alone: the same line reads as a list item's text
// after a list item and as a paragraph without one; a line in a code font
// keeps an open code block open whatever its kind; an unindented line on a
// page measured for quotes ends an open quote.
TEST(ClassifyLineTest, KindFromLineAndOpenBlocks) {
    MarkdownOptions options;
    DocumentStats stats;
    // The margins agree with each other: 540 - 72 = 468 is the width and 306 the middle. The quote
    // case starts at 150 and is 390 wide, so it is indented on the left and ends exactly at the
    // right margin.
    stats.body.body_size = 10.0f;
    stats.paragraph_gap = 20.0f;
    stats.page_margins[1] = PageMargins{.left = 72.0f, .right = 540.0f, .center = 306.0f, .width = 468.0f,
                                        .left_share = 0.9f};
    const LineContext in{options, stats};
    // An open item at x 72. The list_text line starts at 84, to the right of that, as the wrapped
    // text of an item would.
    OpenBlocks list;
    list.list_open = true;
    list.list_x = 72.0f;
    list.list_line_right = 500.0f;
    list.list_block_right = 500.0f;
    list.list_size = 10.0f;
    // Kind and code are separate results. The two cases with the same code text differ in their
    // role alone: the Caption tag changes the kind and stops the line from ending a quote, but
    // code stays true.
    struct Case {
        const char* name;
        TextLine line;
        OpenBlocks open;
        std::optional<StructRole> role;
        LineKind kind;
        bool code;
        bool ends_quote;
    };
    const std::string prose = "the rest of the sentence runs on across the page to its right margin";
    const Case cases[] = {
        {"paragraph", make_line({{.text = prose}}, 500.0f), {}, std::nullopt, LineKind::Paragraph, false, true},
        {"list_text", make_line({{.text = prose, .x = 84.0f}}, 500.0f), list, std::nullopt,
         LineKind::ListContinuation, false, false},
        {"indented_quote", make_line({{.text = prose, .x = 150.0f, .width = 390.0f}}, 500.0f), {}, std::nullopt,
         LineKind::IndentedQuote, false, false},
        {"code", make_line({{.text = "x = f(y);", .monospace = true}}, 500.0f), {}, std::nullopt, LineKind::Code,
         true, true},
        {"tagged_caption_in_code", make_line({{.text = "x = f(y);", .monospace = true}}, 500.0f), {},
         StructRole::Caption, LineKind::Caption, true, false},
        {"caption", make_line({{.text = "Figure 2: the results"}}, 500.0f), {}, std::nullopt, LineKind::Caption,
         false, false},
    };
    for (const Case& c : cases) {
        // The document holds just the line under test, so no neighbouring line can sway the
        // result.
        stats.lines = {c.line};
        // The facts are filled by hand from the first item, which is enough because each line has
        // one item. The word count is 8 in all cases, whatever the text, so it cannot be what
        // tells them apart.
        LineFacts facts;
        facts.plain = c.line.items.front().text;
        facts.first_x = c.line.items.front().x;
        facts.size = c.line.items.front().font_size;
        facts.words = 8;
        facts.role = c.role;
        const LineClass got = classify_line(in, c.open, c.line, facts);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.code, c.code) << c.name;
        EXPECT_EQ(got.ends_quote, c.ends_quote) << c.name;
    }
}

}  // namespace
}  // namespace folioscope

#include "writer/preprocess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "line_builders.hpp"
#include "writer/line_text.hpp"

namespace folioscope {
namespace {

using test::make_line;
using test::text_line;

// A page of 15 body lines whose texts are unique to the page, with whatever
// edge lines `edges` adds for that page.
using EdgeLines = std::function<void(std::uint32_t page, std::vector<TextLine>& lines)>;

std::vector<TextLine> document(std::uint32_t pages, const EdgeLines& edges) {
    std::vector<TextLine> lines;
    for (std::uint32_t page = 1; page <= pages; ++page) {
        edges(page, lines);
        for (int i = 0; i < 15; ++i) {
            std::string body = "Body p" + std::to_string(page) + " line " + std::to_string(i) + " text";
            lines.push_back(text_line(body, 700.0f - 14.0f * static_cast<float>(i), page));
        }
    }
    return lines;
}

// Pages on which a line with exactly this text survives.
std::vector<std::uint32_t> pages_with(const std::vector<TextLine>& lines, std::string_view text) {
    std::vector<std::uint32_t> pages;
    for (const TextLine& line : lines) {
        if (line_text(line, false, false) == text) pages.push_back(line.page);
    }
    return pages;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> pages;
    for (std::uint32_t p = first; p <= last; ++p) pages.push_back(p);
    return pages;
}

TEST(RunningHeaderTest, TenPagesKeepTheFirstCopyOnly) {
    auto lines = document(10, [](std::uint32_t page, std::vector<TextLine>& out) {
        out.push_back(text_line("Annual Report of Quorvane 2023", 780.0f, page));
        out.push_back(text_line("Chapter 2 Methods " + std::to_string(page + 13), 40.0f, page));
        out.push_back(text_line("Page " + std::to_string(page) + " of 10", 28.0f, page));
    });
    auto kept = remove_running_headers_footers(lines, 11);
    EXPECT_EQ(pages_with(kept, "Annual Report of Quorvane 2023"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(pages_with(kept, "Chapter 2 Methods 14"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(pages_with(kept, "Chapter 2 Methods 15"), std::vector<std::uint32_t>{});
    // "Page N of" differs from page to page: the lines stay.
    EXPECT_EQ(pages_with(kept, "Page 4 of 10"), std::vector<std::uint32_t>{4});
    EXPECT_EQ(kept.size(), lines.size() - 18);
    // Order of the others is kept.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.page < b.page; }));
}

TEST(RunningHeaderTest, PagesWithoutOtherBodyKeepTheirLines) {
    // Every page holds the same notice and its page number: nothing else of
    // the page would be written, so the notice stays on every page.
    std::vector<TextLine> lines;
    for (std::uint32_t page = 1; page <= 4; ++page) {
        lines.push_back(text_line("Official notice to all residents", 700.0f, page));
        lines.push_back(text_line(std::to_string(page), 40.0f, page));
    }
    EXPECT_EQ(pages_with(remove_running_headers_footers(lines, 4), "Official notice to all residents"), range(1, 4));
    // Pages whose body is a table or an image lose it as a running header.
    EXPECT_EQ(pages_with(remove_running_headers_footers(lines, 4, {2, 3, 4}), "Official notice to all residents"),
              std::vector<std::uint32_t>{1});
}

TEST(RunningHeaderTest, ThresholdFollowsThePageCount) {
    struct Case {
        std::uint32_t page_count;
        std::uint32_t header_pages;
        std::vector<std::uint32_t> survivors;
    };
    const Case cases[] = {
        {2, 2, {1, 2}},               // too short a document
        {10, 3, {1}},                 // T = 3
        {10, 2, {1, 2}},
        {20, 5, {1, 2, 3, 4, 5}},     // T = 6
        {20, 6, {1}},
    };
    for (const Case& c : cases) {
        auto lines = document(c.page_count, [&](std::uint32_t page, std::vector<TextLine>& out) {
            if (page <= c.header_pages) out.push_back(text_line("Quarterly Results Review", 780.0f, page));
        });
        auto kept = remove_running_headers_footers(lines, c.page_count);
        EXPECT_EQ(pages_with(kept, "Quarterly Results Review"), c.survivors) << c.page_count << "/" << c.header_pages;
    }
}

TEST(RunningHeaderTest, TextsThatAreNeverRemoved) {
    const char* kept_texts[] = {
        "Internal",                    // key too short
        "- 3 -",                       // key "- 3 -" too short
        "============",                // one character repeated
        "- Confidential draft copy",   // starts a list item
        "# Restricted to the board",   // starts a heading
        "12 3) Results of the study",  // key "3) Results of the study" starts a numbered item
    };
    for (const char* text : kept_texts) {
        auto lines = document(10, [&](std::uint32_t page, std::vector<TextLine>& out) {
            out.push_back(text_line(text, 780.0f, page));
        });
        EXPECT_EQ(pages_with(remove_running_headers_footers(lines, 10), text), range(1, 10)) << text;
    }
    // The key of "1. Introduction to the topic" has lost its digit: removable.
    auto lines = document(10, [](std::uint32_t page, std::vector<TextLine>& out) {
        out.push_back(text_line("1. Introduction to the topic", 780.0f, page));
    });
    EXPECT_EQ(pages_with(remove_running_headers_footers(lines, 10), "1. Introduction to the topic"),
              std::vector<std::uint32_t>{1});
}

TEST(RunningHeaderTest, MidPageRepeatsAndDriftingHeadersStay) {
    // Repeated caption in the middle of pages with more than ten positions.
    auto mid = document(10, [](std::uint32_t page, std::vector<TextLine>& out) {
        out.push_back(text_line("Table 1 shows the totals", 602.0f, page));
    });
    EXPECT_EQ(pages_with(remove_running_headers_footers(mid, 10), "Table 1 shows the totals"), range(1, 10));

    // A header that moves by far more than 5 % of the page extent.
    std::vector<TextLine> drifting;
    for (std::uint32_t page = 1; page <= 10; ++page) {
        drifting.push_back(text_line("Drifting header text", page % 2 ? 780.0f : 600.0f, page));
        drifting.push_back(text_line("Unique body " + std::to_string(page) + " words", 300.0f, page));
        drifting.push_back(text_line("x", 40.0f, page));
    }
    EXPECT_EQ(pages_with(remove_running_headers_footers(drifting, 10), "Drifting header text"), range(1, 10));

    // On pages with at most ten positions every line is a candidate.
    std::vector<TextLine> sparse;
    for (std::uint32_t page = 1; page <= 10; ++page) {
        sparse.push_back(text_line("Unique top " + std::to_string(page) + " words", 780.0f, page));
        sparse.push_back(text_line("Repeated middle sentence", 400.0f, page));
        sparse.push_back(text_line("Unique end " + std::to_string(page) + " words", 40.0f, page));
    }
    EXPECT_EQ(pages_with(remove_running_headers_footers(sparse, 10), "Repeated middle sentence"),
              std::vector<std::uint32_t>{1});
}

TEST(RunningHeaderTest, BaselineGroupsRemoveSplitHeadersWhole) {
    // A header laid out as two short lines at one baseline: neither half is
    // long enough alone, the joined key "Annual Report" is.
    auto split = document(10, [](std::uint32_t page, std::vector<TextLine>& out) {
        out.push_back(text_line("Annual", 780.0f, page, 10.0f, 72.0f));
        out.push_back(text_line("Report " + std::to_string(2000 + page), 780.02f, page, 10.0f, 400.0f));
    });
    auto kept = remove_running_headers_footers(split, 10);
    EXPECT_EQ(pages_with(kept, "Annual"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(pages_with(kept, "Report 2001"), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(pages_with(kept, "Report 2005").empty());

    // The right half differs on every page; the marked left half takes it along.
    auto halves = document(10, [](std::uint32_t page, std::vector<TextLine>& out) {
        out.push_back(text_line("Quarterly Results Review", 780.0f, page, 10.0f, 72.0f));
        out.push_back(text_line("rev " + std::string(1, static_cast<char>('a' + page)), 780.0f, page, 10.0f, 400.0f));
    });
    auto kept_halves = remove_running_headers_footers(halves, 10);
    EXPECT_EQ(pages_with(kept_halves, "rev b"), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(pages_with(kept_halves, "rev c").empty());
}

TEST(RunningHeaderTest, BaselineRoundingSeparatesNearbyHeights) {
    // 700.04 and 700.06 fall into different groups, so a header split over
    // them is not joined; 700.02 and 700.04 share one.
    auto build = [](float right_y) {
        std::vector<TextLine> lines;
        for (std::uint32_t page = 1; page <= 10; ++page) {
            lines.push_back(text_line("Annual", 700.04f, page, 10.0f, 72.0f));
            lines.push_back(text_line("Report", right_y, page, 10.0f, 400.0f));
            // Body text, so the page keeps text when its header goes.
            lines.push_back(text_line("Body " + std::to_string(page) + " of the page", 400.0f, page, 10.0f, 72.0f));
        }
        return lines;
    };
    EXPECT_EQ(pages_with(remove_running_headers_footers(build(700.06f), 10), "Annual"), range(1, 10));
    EXPECT_EQ(pages_with(remove_running_headers_footers(build(700.02f), 10), "Annual"), std::vector<std::uint32_t>{1});
}

TEST(RunningHeaderTest, ALineGoingOnFromAKeptLineStaysButNotFromAShortRunningOne) {
    // A note's second line reads the same, at the same height, on the last
    // three pages; its first line differs from page to page and stays, so
    // the line that goes on from it stays too. A footer's second line goes
    // on from "ECB", too short to compare: that footer goes.
    auto lines = document(6, [](std::uint32_t page, std::vector<TextLine>& out) {
        const std::string tag(1, static_cast<char>('a' + page));
        out.push_back(text_line("SOURCE: survey of schools, part " + tag, 100.0f, page));
        out.push_back(text_line(page >= 4 ? "Elementary and Secondary Education" : "Teacher survey, part " + tag,
                                88.0f, page));
        out.push_back(text_line("ECB", 30.0f, page));
        out.push_back(text_line("Working Paper Series No 1299", 18.0f, page));
    });
    auto kept = remove_running_headers_footers(lines, 7);
    EXPECT_EQ(pages_with(kept, "Elementary and Secondary Education"), range(4, 6));
    EXPECT_EQ(pages_with(kept, "Working Paper Series No 1299"), std::vector<std::uint32_t>{1});
}

TEST(RepeatKeyTest, FoldsSpacesAndStripsEdgeDigits) {
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"12  Chapter  One", "Chapter One"},
        {"Annual Report 2023 7", "Annual Report 2023"},
        {"Page 3 of 10", "Page 3 of"},
        {"3 14 Title", "14 Title"},
        {"\u00A0 spaced\tout \u2003 text ", "spaced out text"},
        {"2024", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_whitespace(c.text), c.key) << c.text;
    EXPECT_TRUE(is_repeated_char_text("============"));
    EXPECT_TRUE(is_repeated_char_text("\u2014\u2014\u2014\u2014"));
    EXPECT_FALSE(is_repeated_char_text("=========-"));
}

TEST(DropCapTest, FoldsIntoTheFirstLowerCaseLineOfItsPage) {
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"folds_into_following_line",
         {text_line("Intro", 720.0f), text_line("hen the night fell", 700.0f), text_line("W", 700.0f, 1, 36.0f)},
         {"Intro", "When the night fell"}},
        {"two_letters_give_the_first",
         {text_line("Intro", 720.0f), text_line("nce more", 700.0f), text_line("AB", 700.0f, 1, 36.0f)},
         {"Intro", "Ance more"}},
        {"without_target_keeps_its_text",
         {text_line("Title", 720.0f), text_line("W", 700.0f, 1, 36.0f), text_line("hen it began", 690.0f)},
         {"Title", "W", "hen it began"}},
        {"target_on_other_page_ignored",
         {text_line("hen on page one", 700.0f, 1), text_line("T", 700.0f, 2, 36.0f)},
         {"hen on page one", "T"}},
        {"one_letter_at_body_size_stays",
         {text_line("Intro", 720.0f), text_line("hen", 700.0f), text_line("W", 700.0f, 1, 10.0f)},
         {"Intro", "hen", "W"}},
        {"large_digit_is_no_capital",
         {text_line("Intro", 720.0f), text_line("hen", 700.0f), text_line("1", 700.0f, 1, 36.0f)},
         {"Intro", "hen", "1"}},
    };
    for (const Case& c : cases) {
        auto merged = merge_drop_caps(c.lines, 10.0f);
        std::vector<std::string> texts;
        for (const TextLine& line : merged) texts.push_back(line_text(line, false, false));
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST(DropCapTest, ABlankLeadingItemDoesNotHideALowerCaseTarget) {
    std::vector<TextLine> lines = {text_line("Intro", 720.0f),
                                   make_line({{.text = " "}, {.text = "hen", .x = 80.0f}}, 700.0f),
                                   text_line("W", 700.0f, 1, 36.0f)};
    auto merged = merge_drop_caps(lines, 10.0f);
    ASSERT_EQ(merged.size(), 2u);
    // The capital joins the word, not the blank item before it.
    EXPECT_EQ(trimmed_line_text(merged[1], false, false), "When");
    EXPECT_EQ(merged[1].items.front().text, " ");
}

TEST(DropCapTest, AFoldedLineIsNoTargetForTheNextCapital) {
    std::vector<TextLine> lines = {text_line("Intro", 720.0f), text_line("ne", 700.0f), text_line("wo", 690.0f),
                                   text_line("O", 700.0f, 1, 36.0f), text_line("T", 690.0f, 1, 36.0f)};
    // "ne" takes "O"; "wo" now follows "One", which begins upper-case, so it
    // takes "T".
    auto merged = merge_drop_caps(lines, 10.0f);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(line_text(merged[1], false, false), "One");
    EXPECT_EQ(line_text(merged[2], false, false), "Two");
}

}  // namespace
}  // namespace folioscope

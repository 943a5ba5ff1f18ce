// The Markdown parser: kind decision, the marker comment, each line form and
// each document kind, checked through the IR's JSON form.
#include <gtest/gtest.h>

#include <string>

#include "core/ir_json.hpp"
#include "markdown/parse_markdown.hpp"
#include "markdown/parse_pieces.hpp"

namespace quorvane {
namespace {

// Folds success and failure into one string, so a table of cases can expect either a JSON text or
// an error message with the same comparison.
std::string parsed_json(std::string_view markdown) {
    auto document = parse_markdown(markdown);
    if (!document) return "error: " + markdown_parse_error_text(document.error());
    return ir_to_json(*document);
}

// The JSON of one paragraph's inlines, through a one-section document.
std::string inlines_json(std::string_view text) {
    DocumentIr document;
    document.kind = DocumentKind::Docx;
    // The blocks list holds a single paragraph and the comments are empty, which fixes the text
    // that follows the inlines in the JSON and lets the slice below find its end.
    document.sections.push_back(Section{"s", {Paragraph{parse_inlines(text)}}, {}});
    const std::string json = ir_to_json(document);
    const std::string open = "\"inlines\":";
    // Skips the key, so the slice starts at the opening bracket of the array.
    const std::size_t start = json.find(open) + open.size();
    // The end is found by the closing of paragraph, block and block list together with the
    // "comments" key. A shorter pattern such as "}}]" would already match the end of a link that
    // is the last inline.
    return json.substr(start, json.find("}}],\"comments\"", start) - start);
}

constexpr const char* kNoSettings = R"j("properties":null,)j";

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct WholeCase {
    const char* name;
    std::string markdown;
    std::string json;
};

class WholeDocument : public testing::TestWithParam<WholeCase> {};

// Compares the full JSON text, so a null member, an empty list or a changed member order counts as
// much as the parsed content.
TEST_P(WholeDocument, ParsesToExpectedIr) { EXPECT_EQ(parsed_json(GetParam().markdown), GetParam().json); }

// Expected when neither marker nor heading settles the kind: empty text, a heading such as "##
// Notes", or a marker that follows a blank line, since the marker is read only at the very start.
const std::string kUnknown = "error: cannot determine document kind from markdown content";
// Ends inside the open "sections" array. Each case that uses it has to append its section objects
// and then close the array and the document.
const std::string kEmptyDocx = std::string(R"j({"kind":"Docx",)j") + kNoSettings + R"j("sheets":[],"slides":[],"sections":[)j";

// A marker with a kind beats the headings: kind=pptx over a "## Section: b" heading gives a
// presentation with no slides. Without a usable kind, the headings decide. Slide "007" reads as 7,
// while a number of twenty nines does not fit and becomes 0. "## Slide 3 -" is left out with its
// body, and a second Notes heading replaces the first. "## Page: 1a" stays as text of page 1, but
// a page numbered in non-ASCII digits is dropped with its content.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeDocument,
    testing::Values(
        WholeCase{"empty_text", "", kUnknown},
        WholeCase{"only_unknown_heading", "## Notes\n", kUnknown},
        WholeCase{"marker_on_second_line_is_not_read", "\n<!-- quorvane: kind=docx -->\n", kUnknown},
        WholeCase{"marker_kind_pptx_with_titled_slide", "<!-- quorvane: kind=pptx -->\n## Slide 2 - Intro\n",
                  R"j({"kind":"Pptx","properties":null,"sheets":[],"slides":[{"number":2,"title":"Intro","blocks":[],"notes":null,"comments":[]}],"sections":[]})j"},
        WholeCase{"marker_without_kind_is_disregarded", "<!-- quorvane: profile=human -->\n## Section: body\n",
                  kEmptyDocx + R"j({"name":"body","blocks":[],"comments":[]}]})j"},
        WholeCase{"upper_case_kind_is_disregarded", "<!-- quorvane: kind=DOCX -->\n## Section: b\n",
                  kEmptyDocx + R"j({"name":"b","blocks":[],"comments":[]}]})j"},
        WholeCase{"spaced_kind_is_disregarded", "<!-- quorvane: kind = pptx -->\n## Section: b\n",
                  kEmptyDocx + R"j({"name":"b","blocks":[],"comments":[]}]})j"},
        WholeCase{"later_kind_wins", "<!-- quorvane: kind=docx kind=pptx -->\n## Section: b\n",
                  R"j({"kind":"Pptx","properties":null,"sheets":[],"slides":[],"sections":[]})j"},
        WholeCase{"loose_sheet_heading_decides_kind", "## Sheet:x\n",
                  R"j({"kind":"Xlsx","properties":null,"sheets":[],"slides":[],"sections":[]})j"},
        WholeCase{"accepted_kind_without_chunks", "<!-- quorvane: kind=pdf -->",
                  R"j({"kind":"Pdf","properties":null,"sheets":[],"slides":[],"sections":[],"pdf":{"pages":[],"diagnostics":{"classification":"TextBased","confidence":0.0,"page_count":0,"pages_needing_ocr":[],"has_encoding_issues":false}}})j"},
        WholeCase{"text_behind_marker_is_first_body_line",
                  "<!-- quorvane: kind=docx -->## Section: a\nx\n",
                  kEmptyDocx + R"j({"name":"a","blocks":[{"Paragraph":{"inlines":[{"Text":"x"}]}}],"comments":[]}]})j"},
        WholeCase{"section_blocks_and_comments",
                  "## Section: body\n\nIntro\nSee [docs](guide.md)\n| Name | Qty |\n| --- | --- |\n| Pens | 3 |\n\n---\n\n"
                  "### Comments\n[^0|Ann]: Check\nremark\n[^1]: x\\|y\n\n\n## Section: footnotes\n\nNote 1\n",
                  kEmptyDocx +
                      R"j({"name":"body","blocks":[{"Paragraph":{"inlines":[{"Text":"Intro"}]}},{"Paragraph":{"inlines":[{"Text":"See "},{"Link":{"display":"docs","target":"guide.md","rel_id":null}}]}},)j"
                      R"j({"Table":{"caption":null,"headers":["Col1","Col2"],"rows":[[{"content":[{"inlines":[{"Text":"Name"}]}]},{"content":[{"inlines":[{"Text":"Qty"}]}]}],[{"content":[{"inlines":[{"Text":"Pens"}]}]},{"content":[{"inlines":[{"Text":"3"}]}]}]],"synthetic_headers":true}},"Separator"],)j"
                      R"j("comments":[{"id":"0","author":"Ann","text":"Check"},{"id":"1","author":"","text":"x|y"}]},{"name":"footnotes","blocks":[{"Paragraph":{"inlines":[{"Text":"Note 1"}]}}],"comments":[]}]})j"},
        WholeCase{"section_table_captioned_comments_starts_comment_list",
                  "## Section: s\n### Comments\n| a |\n[^c]: t\n",
                  kEmptyDocx + R"j({"name":"s","blocks":[],"comments":[{"id":"c","author":"","text":"t"}]}]})j"},
        WholeCase{"paragraph_lines_are_not_trimmed_or_joined", "## Section: s\nfirst  \n  second\n",
                  kEmptyDocx + R"j({"name":"s","blocks":[{"Paragraph":{"inlines":[{"Text":"first  "}]}},{"Paragraph":{"inlines":[{"Text":"  second"}]}}],"comments":[]}]})j"},
        WholeCase{"slides_notes_comments_and_wrong_headings",
                  "<!-- quorvane: kind=pptx profile=compact first_row_as_header=true -->\n\n"
                  "## Slide 007\n\nBody\n### Notes\nfirst\n### Notes\nsecond\n### Other\n### Comments\n[^c3|A\\|B]: x\nremark\n\n"
                  "## Slide 3 -\n\nlost\n## Slide 99999999999999999999 - A - B\n",
                  R"j({"kind":"Pptx","properties":null,"sheets":[],"slides":[{"number":7,"title":null,"blocks":[{"Paragraph":{"inlines":[{"Text":"Body"}]}}],"notes":[{"inlines":[{"Text":"second"}]}],"comments":[{"id":"c3","author":"A|B","text":"x"}]},)j"
                  R"j({"number":0,"title":"A - B","blocks":[],"notes":null,"comments":[]}],"sections":[]})j"},
        WholeCase{"slide_title_is_trimmed_and_unescaped", "## Slide 1 -   a\\|b  \n",
                  R"j({"kind":"Pptx","properties":null,"sheets":[],"slides":[{"number":1,"title":"a|b","blocks":[],"notes":null,"comments":[]}],"sections":[]})j"},
        WholeCase{"slide_title_of_white_space_only_is_empty", "## Slide 1 -  \n",
                  R"j({"kind":"Pptx","properties":null,"sheets":[],"slides":[{"number":1,"title":"","blocks":[],"notes":null,"comments":[]}],"sections":[]})j"},
        WholeCase{"pages_keep_markdown_and_skip_bad_numbers", "## Page: 1\nx\n## Page: 1a\ny\n## Page: 2\n",
                  R"j({"kind":"Pdf","properties":null,"sheets":[],"slides":[],"sections":[],"pdf":{"pages":[{"number":1,"markdown":"x\n## Page: 1a\ny"},{"number":2,"markdown":""}],"diagnostics":{"classification":"TextBased","confidence":0.0,"page_count":0,"pages_needing_ocr":[],"has_encoding_issues":false}}})j"},
        WholeCase{"page_with_non_ascii_digits_is_left_out", "## Page: \xd9\xa3\ntext\n## Page: 4\n",
                  R"j({"kind":"Pdf","properties":null,"sheets":[],"slides":[],"sections":[],"pdf":{"pages":[{"number":4,"markdown":""}],"diagnostics":{"classification":"TextBased","confidence":0.0,"page_count":0,"pages_needing_ocr":[],"has_encoding_issues":false}}})j"},
        WholeCase{"compact_sheet_formulas_anywhere_and_tables",
                  "## Sheet: Data \n\nA1=`=1+1`\n### Totals\n| a | b\\|c |\n| --- | --- |\n| 1 |\n\nnoise\n### Formulas\nB2=`=SUM(A1:A2)`\n[^f1]: C3 = `=2`\n",
                  R"j({"kind":"Xlsx","properties":null,"sheets":[{"name":"Data","tables":[{"caption":"Totals","headers":["Col1","Col2"],"rows":[[{"content":[{"inlines":[{"Text":"a"}]}]},{"content":[{"inlines":[{"Text":"b|c"}]}]}],[{"content":[{"inlines":[{"Text":"1"}]}]}]],"synthetic_headers":true}],)j"
                  R"j("formulas":[{"cell_ref":"A1","formula":"=1+1"},{"cell_ref":"B2","formula":"=SUM(A1:A2)"}],"hyperlinks":[]}],"slides":[],"sections":[]})j"},
        WholeCase{"human_sheet_reads_footnote_formulas_only",
                  "<!-- quorvane: kind=xlsx profile=human first_row_as_header=false -->\n\n## Sheet: S\n\nA1=`=1+1`\n### Formulas\n[^f1]: A1 = `=1+1`\n",
                  R"j({"kind":"Xlsx","properties":null,"sheets":[{"name":"S","tables":[],"formulas":[{"cell_ref":"A1","formula":"=1+1"}],"hyperlinks":[]}],"slides":[],"sections":[]})j"},
        WholeCase{"formulas_heading_swallows_table_up_to_blank_line",
                  "## Sheet: S\n### Formulas\n| a |\n| --- |\n\n| b |\n",
                  R"j({"kind":"Xlsx","properties":null,"sheets":[{"name":"S","tables":[{"caption":null,"headers":["Col1"],"rows":[[{"content":[{"inlines":[{"Text":"b"}]}]}]],"synthetic_headers":true}],"formulas":[],"hyperlinks":[]}],"slides":[],"sections":[]})j"},
        WholeCase{"empty_sheet_table_of_spreadsheet_renderer",
                  "<!-- quorvane: kind=xlsx profile=compact first_row_as_header=false -->\n\n## Sheet: E\n\n|  |\n| --- |\n",
                  R"j({"kind":"Xlsx","properties":null,"sheets":[{"name":"E","tables":[{"caption":null,"headers":[""],"rows":[],"synthetic_headers":false}],"formulas":[],"hyperlinks":[]}],"slides":[],"sections":[]})j"},
        WholeCase{"human_properties_block",
                  "<!-- quorvane: kind=docx profile=human -->\n\n### Document Properties\n- Title: A\\|B\n- dc:creator: Me\n- dc:creator: You\nnot a pair\n\n---\n- after: no\n## Section: b\n",
                  R"j({"kind":"Docx","properties":{"core":{"Title":"A|B","dc:creator":"You"},"app":{},"custom":{}},"sheets":[],"slides":[],"sections":[{"name":"b","blocks":[],"comments":[]}]})j"},
        WholeCase{"compact_properties_search_goes_on_after_line_without_pairs",
                  "properties: none\nproperties: a=1; b=x=y; lone; c=p\\|q\n## Section: b\n",
                  R"j({"kind":"Docx","properties":{"core":{"a":"1","b":"x=y","c":"p|q"},"app":{},"custom":{}},"sheets":[],"slides":[],"sections":[{"name":"b","blocks":[],"comments":[]}]})j"},
        WholeCase{"compact_properties_after_first_heading_are_not_read", "## Section: b\nproperties: a=1\n",
                  kEmptyDocx + R"j({"name":"b","blocks":[{"Paragraph":{"inlines":[{"Text":"properties: a=1"}]}}],"comments":[]}]})j"}),
    [](const testing::TestParamInfo<WholeCase>& param) { return std::string(param.param.name); });

// Only the lower-case word "true" switches the setting on; other spellings count as false. A
// document without a marker behaves as if it were true, as the section_blocks_and_comments case
// shows.
TEST(MarkdownParse, FirstRowAsHeaderOnlyForExactTrue) {
    const std::string table = "## Section: s\n| a | b |\n| --- | --- |\n| 1 | 2 |\n";
    // With the setting on, the table's first line is kept as data and the headers are generated as
    // Col1 and Col2.
    const std::string promoted = parsed_json("<!-- quorvane: kind=docx first_row_as_header=true -->\n" + table);
    // Here "a" and "b" become the real headers, the dashed line is dropped, and "1" and "2" form
    // the only row.
    const std::string clear = parsed_json("<!-- quorvane: kind=docx first_row_as_header=True -->\n" + table);
    EXPECT_NE(promoted.find(R"j("headers":["Col1","Col2"])j"), std::string::npos);
    EXPECT_NE(clear.find(R"j("headers":["a","b"],"rows":[[{"content":[{"inlines":[{"Text":"1"}]}]},{"content":[{"inlines":[{"Text":"2"}]}]}]],"synthetic_headers":false)j"),
              std::string::npos);
}

TEST(MarkdownParse, CarriageReturnLineEndsGiveTheSameDocument) {
    // The sample runs through the marker, a properties block, a slide title, a table, notes with a
    // link and a comment. A carriage return left at the end of any of these lines would end up in
    // a value, for instance in the title "T".
    const std::string lf =
        "<!-- quorvane: kind=pptx profile=human -->\n\n### Document Properties\n- k: v\n\n---\n\n"
        "## Slide 1 - T\n\n| a | b |\n| --- | --- |\n\n### Notes\nn [x](y)\n### Comments\n[^1|B]: c\n";
    std::string crlf;
    // Both branches build a std::string so that the conditional has one type. The two inputs then
    // differ in nothing but their line ends.
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(parsed_json(crlf), parsed_json(lf));
}

TEST(MarkdownParse, TableBlockCaptionWithoutTableLines) {
    const std::vector<std::string_view> lines = {"### Caption", "a paragraph"};
    // The arguments are the lines, the index to start at and the first-row-as-header setting.
    const TableBlock promoted = parse_block_lines(lines, 0, true);
    // Only the caption is consumed; the paragraph line is left for the caller, which relies on
    // this count to know where to go on.
    EXPECT_EQ(promoted.lines_taken, 1u);
    EXPECT_EQ(promoted.table.caption, "Caption");
    // With the setting on, a block without table lines still gets one generated header and one row
    // without cells.
    EXPECT_EQ(promoted.table.headers, std::vector<std::string>{"Col1"});
    ASSERT_EQ(promoted.table.rows.size(), 1u);
    EXPECT_TRUE(promoted.table.rows[0].empty());
    // With the setting off, the same lines give no header and no row at all.
    const TableBlock clear = parse_block_lines(lines, 0, false);
    EXPECT_TRUE(clear.table.headers.empty());
    EXPECT_TRUE(clear.table.rows.empty());
}

TEST(MarkdownParse, TableBlockRowsKeepTheirOwnWidthAndLaterSeparatorsAreData) {
    // The first line gives two headers. The second is a row of three cells, and the separator
    // after it is dropped although it does not directly follow the headers. The next two lines are
    // data, and the blank line ends the block before "| next |".
    const std::vector<std::string_view> lines = {"| h1 | h2 |", "| x | y | z |", "|:---:| - - |",
                                                 "| --- | --- |", "| --- | |", "", "| next |"};
    const TableBlock block = parse_block_lines(lines, 0, false);
    // Counts header, row, dropped separator and two more rows. The blank line is not counted.
    EXPECT_EQ(block.lines_taken, 5u);
    EXPECT_EQ(block.table.headers, (std::vector<std::string>{"h1", "h2"}));
    ASSERT_EQ(block.table.rows.size(), 3u);  // the first separator row is dropped, the second kept
    // Three cells under two headers: rows are neither cut nor padded to the header width.
    EXPECT_EQ(block.table.rows[0].size(), 3u);
    EXPECT_EQ(block.table.rows[1].size(), 2u);
    // The blank second cell keeps this line from being a separator, yet it still counts as a cell.
    EXPECT_EQ(block.table.rows[2].size(), 2u);
}

TEST(MarkdownParse, SeparatorRows) {
    // Accepted are colons at the ends of a cell, spaces between dashes, doubled outer pipes and
    // white space around the whole row.
    for (const char* yes : {"| --- | --- |", "|:---:| - - |", "|-|", "||---||", "  | :-- |  "}) {
        EXPECT_TRUE(is_separator_row(yes)) << yes;
    }
    // Refused are a cell without a dash, a row without outer pipes, and any other character inside
    // a cell, a tab included.
    for (const char* no : {"| --- | |", "| : |", "|", "||", "--- | ---", "| --- | x |", "| -\t- |"}) {
        EXPECT_FALSE(is_separator_row(no)) << no;
    }
}

// Backslashes are doubled in these C++ literals, so the first line really reads x\|y.
TEST(MarkdownParse, SplitTableRow) {
    using Cells = std::vector<std::string>;
    // An escaped pipe stays in its cell and loses one backslash. With two backslashes before the
    // pipe, only the nearer one goes, leaving a\|b, and a backslash before another character is
    // kept. Outer pipes are optional, and a lone pipe still gives one empty cell, not an empty
    // list.
    const std::pair<const char*, Cells> cases[] = {
        {"| x\\|y | z |", {"x|y", "z"}},
        {"|  |", {""}},
        {"|", {""}},
        {"a | b", {"a", "b"}},
        {"| a\\\\|b |", {"a\\|b"}},
        {"| a\\b |", {"a\\b"}},
        {"| a | b | c |", {"a", "b", "c"}},
    };
    for (const auto& [line, cells] : cases) EXPECT_EQ(split_table_row(line), cells) << line;
}

TEST(MarkdownParse, CellTextParagraphs) {
    // The "<br>" mark separates paragraphs of the cell, so this gives two.
    const TableCell two = cell_text_from_markdown("a<br>b");
    ASSERT_EQ(two.content.size(), 2u);
    // An inline is either text or a link; std::get throws if the parser produced a link here.
    EXPECT_EQ(std::get<std::string>(two.content[1].inlines.at(0)), "b");
    // An empty cell is not empty all the way down: it holds one paragraph with one empty text, so
    // code that reads the first inline finds something.
    const TableCell empty = cell_text_from_markdown("");
    ASSERT_EQ(empty.content.size(), 1u);
    ASSERT_EQ(empty.content[0].inlines.size(), 1u);
    EXPECT_EQ(std::get<std::string>(empty.content[0].inlines[0]), "");
}

TEST(MarkdownParse, Inlines) {
    const std::pair<const char*, const char*> cases[] = {
        {"see [doc](a.docx) now",
         R"j([{"Text":"see "},{"Link":{"display":"doc","target":"a.docx","rel_id":null}},{"Text":" now"}])j"},
        {"[]()", R"j([{"Link":{"display":"","target":"","rel_id":null}}])j"},
        {"", R"j([{"Text":""}])j"},
        {"![a](b)", R"j([{"Text":"!"},{"Link":{"display":"a","target":"b","rel_id":null}}])j"},
        {"go <https://x.org/a> or <ftp://y>",
         R"j([{"Text":"go "},{"Link":{"display":"","target":"https://x.org/a","rel_id":null}},{"Text":" or <ftp://y>"}])j"},
        {"<http://>", R"j([{"Text":"<http://>"}])j"},
        {"[a]](b)", R"j([{"Text":"[a]](b)"}])j"},
        {"[a](b)c)", R"j([{"Link":{"display":"a","target":"b","rel_id":null}},{"Text":"c)"}])j"},
        {"[x[y](z) <http://q>[r](s)",
         R"j([{"Link":{"display":"x[y","target":"z","rel_id":null}},{"Text":" "},{"Link":{"display":"","target":"http://q","rel_id":null}},{"Link":{"display":"r","target":"s","rel_id":null}}])j"},
        {"*bold* `code` \\| x", R"j([{"Text":"*bold* `code` \\| x"}])j"},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(inlines_json(text), json) << text;
}

TEST(MarkdownParse, CommentLines) {
    struct Case {
        const char* line;
        // Empty means that the line is not a comment at all, which differs from a comment whose
        // text is empty.
        std::optional<Comment> comment;
    };
    // The id is required, but author and text may be empty: "[^c5]:" is a comment and "[^]: none"
    // is not. The author is unescaped, so A\|B becomes A|B, and spaces in front of the text are
    // dropped.
    const Case cases[] = {
        {"[^c1|Reviewer]: Hello", Comment{"c1", "Reviewer", "Hello"}},
        {"[^c2]: Hi", Comment{"c2", "", "Hi"}},
        {"[^c3|A\\|B]: x", Comment{"c3", "A|B", "x"}},
        {"[^c4|]:   spaced", Comment{"c4", "", "spaced"}},
        {"[^c5]:", Comment{"c5", "", ""}},
        {"[^]: none", std::nullopt},
        {"remark", std::nullopt},
        {"[^c6] missing colon", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parse_comment_line(c.line);
        // A fatal check, because a disagreement would otherwise lead to reading an empty optional
        // below.
        ASSERT_EQ(got.has_value(), c.comment.has_value()) << c.line;
        if (!got) continue;
        EXPECT_EQ(got->id, c.comment->id) << c.line;
        EXPECT_EQ(got->author, c.comment->author) << c.line;
        EXPECT_EQ(got->text, c.comment->text) << c.line;
    }
}

TEST(MarkdownParse, FormulaLines) {
    struct Case {
        const char* line;
        // Chooses the accepted form. True expects the footnote form with a numbered [^f1] label,
        // false the plain A1=`...` form, and each refuses the other's lines.
        bool human;
        const char* cell;  // null: no formula
        const char* formula;
    };
    // The equals sign next to the backtick separates cell and formula, so "A1==`=1`" gives the
    // cell "A1=". The formula keeps its own leading equals sign, must have something after it and
    // may not contain a backtick. A space inside the cell name is refused, and so is a label such
    // as [^fx] that has no digits.
    const Case cases[] = {
        {"A1=`=1+1`", false, "A1", "=1+1"},
        {"A1==`=1`", false, "A1=", "=1"},
        {"A1=`=a`b`", false, nullptr, nullptr},
        {"A1=`1+1`", false, nullptr, nullptr},
        {"A 1=`=1`", false, nullptr, nullptr},
        {"A1=`=`", false, nullptr, nullptr},
        {"[^f1]: A1 = `=1+1`", false, nullptr, nullptr},
        {"[^f1]: A1 = `=1+1`", true, "A1", "=1+1"},
        {"[^f12]:B2=`=SUM(A1:A2)`", true, "B2", "=SUM(A1:A2)"},
        {"[^f1]: A1 =  = `=1`", true, nullptr, nullptr},
        {"[^f1]: A1==`=1`", true, "A1=", "=1"},
        {"[^fx]: A1 = `=1`", true, nullptr, nullptr},
        {"A1=`=1+1`", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto got = parse_formula_line(c.line, c.human);
        // Besides checking the outcome, this guards the comparisons below: a null cell passes only
        // when there is no result, and the loop then moves on before a null pointer is compared
        // with a string.
        ASSERT_EQ(got.has_value(), c.cell != nullptr) << c.line;
        if (!got) continue;
        EXPECT_EQ(got->cell_ref, c.cell) << c.line;
        EXPECT_EQ(got->formula, c.formula) << c.line;
    }
}

TEST(MarkdownParse, MarkerCommentSettings) {
    // Extra spaces around the settings do no harm. The value 1 is not the word "true", so the
    // header setting ends up false.
    const auto human = read_frontmatter("<!--   quorvane:  kind=xlsx profile=human first_row_as_header=1  -->");
    ASSERT_TRUE(human);
    EXPECT_EQ(human->kind, DocumentKind::Xlsx);
    EXPECT_EQ(human->profile, MarkdownStyle::Human);
    EXPECT_FALSE(human->first_row_as_header);
    // Each of these three yields no settings: one names none, one lacks the closing "-->", and one
    // has a space before the marker.
    EXPECT_FALSE(read_frontmatter("<!-- quorvane: -->"));
    EXPECT_FALSE(read_frontmatter("<!-- quorvane: kind=docx"));
    EXPECT_FALSE(read_frontmatter(" <!-- quorvane: kind=docx -->"));
}

TEST(MarkdownParse, HostileLinesStayLinear) {
    // Long lines of unmatched link openers, autolink starts and comment
    // markers must not make the searches quadratic.
    const std::string openers(200000, '[');
    std::string autolinks;
    // Each round adds 15 characters, 300000 in total. "[b]" closes its bracket but has no target,
    // so link attempts fail over and over between valid autolinks.
    for (int i = 0; i < 20000; ++i) autolinks += "<http://a> [b] ";
    // The marker is not closed, so it cannot supply the kind. The long run of spaces tests the
    // search for its end.
    std::string markers = "<!-- quorvane: kind=docx " + std::string(200000, ' ') + "x";
    const std::string text = markers + "\n## Section: s\n" + openers + "\n" + autolinks + "\n";
    // No time limit is asserted; a quadratic search would show as a test that hardly finishes. The
    // kind comes from the section heading, as the broken marker gives none.
    auto document = parse_markdown(text);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->sections.size(), 1u);
    // Each long line becomes one paragraph, so none of the input is split or lost as a block. The
    // marker line stands before the heading and adds nothing here.
    EXPECT_EQ(document->sections[0].blocks.size(), 2u);
}

}  // namespace
}  // namespace quorvane

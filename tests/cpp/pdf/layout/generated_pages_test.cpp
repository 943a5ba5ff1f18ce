// Pages laid out by a report generator and read back by an independent PDF
// reader (tests/fixtures/pdf/make_layout_fixtures.py): the reading order of
// column pages and a ruled table as a pipe table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layout/reading_order.hpp"
#include "tables/line_tables.hpp"
#include "tables/table_markdown.hpp"

namespace folioscope {
namespace {

struct Records {
    std::vector<TextItem> items;
    std::vector<PageSegment> segments;
};

// Reads one record per line: W with page, x, y, width, font size and text, or S with page and two
// end points. Lines of another kind are skipped. A file that can't be opened fails the test but
// still returns empty records.
Records read_records(const std::string& name) {
    std::ifstream in(std::string(QV_FIXTURES_DIR) + "/pdf/layout/" + name);
    EXPECT_TRUE(in) << name;
    Records records;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "W") {
            TextItem item;
            fields >> item.page >> item.x >> item.y >> item.width >> item.font_size;
            // Takes the one separator after the font size, so that getline keeps the rest of the
            // line as text, inner spaces included.
            fields.get();
            std::getline(fields, item.text);
            records.items.push_back(std::move(item));
        } else if (kind == "S") {
            PageSegment segment;
            fields >> segment.page >> segment.x1 >> segment.y1 >> segment.x2 >> segment.y2;
            records.segments.push_back(segment);
        }
    }
    return records;
}

// The numbers of the words "w0001", ... in the order the lines give them.
std::vector<int> word_numbers(const std::vector<TextLine>& lines) {
    std::vector<int> numbers;
    for (const auto& line : lines) {
        for (const auto& item : line.items) {
            // "w0012" gives 12. An item of another length is passed over, but five bytes starting
            // with "w" must go on with digits, as std::stoi throws otherwise.
            if (item.text.size() == 5 && item.text[0] == 'w') numbers.push_back(std::stoi(item.text.substr(1)));
        }
    }
    return numbers;
}

class GeneratedPages : public testing::TestWithParam<const char*> {};

TEST_P(GeneratedPages, ColumnsReadInWritingOrder) {
    auto records = read_records(GetParam());
    // Counted before the items are moved into the layout call.
    const std::size_t words = records.items.size();
    const auto lines = layout_page_lines(std::move(records.items), {}, {});
    const auto numbers = word_numbers(lines);
    // Guards the loop below, which would pass on an empty or very short list. Of 1000 items, at
    // least 901 must come back as numbered words.
    ASSERT_GT(numbers.size(), words * 9 / 10);
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "after word " << numbers[i - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, GeneratedPages,
                         testing::Values("two_column_article.records", "three_column_page.records"));

TEST(GeneratedTable, RuledTableWithVariedRowHeights) {
    const auto records = read_records("ruled_table.records");
    const auto tables = detect_line_tables(records.items, records.segments, 1);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows.size(), 5u);
    EXPECT_EQ(tables[0].columns.size(), 4u);
    // The text shows three cells per row although four columns are detected. A pipe inside a cell
    // is escaped, the lines of a wrapped cell are joined by a space, and an empty cell keeps its
    // place.
    EXPECT_EQ(format_table_markdown(tables[0]),
              "|Name|Kind|Notes|\n|---|---|---|\n|Alpha|A\\|B|first line second line|\n|Beta|C|short|\n"
              "|Gamma|D|tall row of three lines|\n|Delta||last|\n");
}

}  // namespace
}  // namespace folioscope

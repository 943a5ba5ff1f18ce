// The slide filter of the PPTX reader: which slides come back, their numbers,
// and where reading of the presentation part stops.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/package_writer.hpp"
#include "pptx/pptx_reader.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kSlideType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";

// The text "s" plus the number is the only text on the slide, so slide 2 must come back titled
// "s2". The test relies on this to check that number and content belong together.
std::string slide_xml(int number) {
    return "<p:sld xmlns:a=\"a\" xmlns:p=\"p\"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>s" +
           std::to_string(number) + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

// Three slides; `broken` puts a mismatched end tag right after the third entry.
ByteBuffer three_slide_deck(bool broken) {
    std::string presentation =
        "<p:presentation xmlns:p=\"p\" xmlns:r=\"r\"><p:sldIdLst>"
        "<p:sldId r:id=\"rId1\"/><p:sldId r:id=\"rId2\"/><p:sldId r:id=\"rId3\"/>";
    // The bad tag follows three complete entries, so only a reader that goes on past the third
    // entry meets it.
    presentation += broken ? "</p:oops>" : "</p:sldIdLst></p:presentation>";
    PackageWriter writer;
    writer.add_default("xml", "application/xml");
    std::vector<Relationship> slides;
    for (int n = 1; n <= 3; ++n) {
        std::string name = "slides/slide" + std::to_string(n) + ".xml";
        EXPECT_TRUE(writer.write_part("ppt/" + name, slide_xml(n)));
        // The id has to match an r:id in the list above. The target is relative to
        // ppt/presentation.xml, which is why it lacks the "ppt/" of the part name.
        slides.push_back({"rId" + std::to_string(n), std::string(kSlideType), name, std::nullopt});
    }
    EXPECT_TRUE(writer.write_part("ppt/presentation.xml", presentation));
    EXPECT_TRUE(writer.write_part_relationships("ppt/presentation.xml", slides));
    // Finishing takes the writer as an rvalue, so the parts and relationships must be written
    // before this point.
    auto bytes = std::move(writer).finish_package();
    EXPECT_TRUE(bytes);
    return std::move(*bytes);
}

struct FilterCase {
    const char* name;
    // nullopt asks for all slides, an empty set for none.
    std::optional<SlideFilter> filter;
    bool broken;
    std::vector<std::uint64_t> numbers;  // empty with `fails`
    bool fails;
};

class SlideFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SlideFilterTest, ReadsTheWantedSlides) {
    const FilterCase& c = GetParam();
    ByteBuffer deck = three_slide_deck(c.broken);
    auto document = extract_pptx(deck, c.filter);
    if (c.fails) {
        ASSERT_FALSE(document);
        EXPECT_TRUE(package_error_text(document.error()).starts_with("XML parse error: "));
        return;
    }
    ASSERT_TRUE(document) << package_error_text(document.error());
    std::vector<std::uint64_t> numbers;
    for (const Slide& slide : document->slides) {
        numbers.push_back(slide.number);
        EXPECT_EQ(slide.title, "s" + std::to_string(slide.number));
    }
    // Comparing vectors checks the order of the slides as well as which ones came back.
    EXPECT_EQ(numbers, c.numbers);
}

// On the broken deck, filter {2} succeeds because reading can stop once slide 2 is found. Filter
// {5} never finds its slide and runs into the fault. The empty set must fail there as well, so
// returning early because nothing is wanted would break that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlideFilterTest,
    ::testing::Values(
        FilterCase{"all", std::nullopt, false, {1, 2, 3}, false},
        FilterCase{"second", SlideFilter{2}, false, {2}, false},
        FilterCase{"second_stops_before_the_fault", SlideFilter{2}, true, {2}, false},
        FilterCase{"first_and_third", SlideFilter{1, 3}, false, {1, 3}, false},
        FilterCase{"beyond_the_deck", SlideFilter{5}, false, {}, false},
        FilterCase{"beyond_the_deck_reads_the_fault", SlideFilter{5}, true, {}, true},
        FilterCase{"empty_set_reads_none", SlideFilter{}, false, {}, false},
        FilterCase{"empty_set_reads_the_whole_part", SlideFilter{}, true, {}, true},
        FilterCase{"no_filter_reads_the_fault", std::nullopt, true, {}, true}),
    [](const ::testing::TestParamInfo<FilterCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quorvane

/*
 * Checks how the input format is chosen and that the choice does not change what the conversions
 * return. Each test builds a tiny input in memory, passes it to choose_input with or without a
 * format name, and then inspects the choice or feeds it to the IR, Docling and Markdown
 * conversions. The tests compare results with each other rather than with stored output.
 */
#include "convert/format_choice.hpp"

#include <gtest/gtest.h>

#include "convert/document_conversions.hpp"
#include "core/zip_fixtures.hpp"

namespace quorvane {
namespace {

// Holds just an empty content-types part and one main part, whose name is what lets the sniffing
// recognise the kind of package.
ByteBuffer minimal_package(std::string_view main_part) {
    return testing::build_archive({{.name = "[Content_Types].xml",
                                    .data = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                            "content-types\"/>"},
                                   {.name = std::string(main_part), .data = "<x/>"}});
}

TEST(FormatChoice, SniffingKeepsThePackageAndANameOpensNothing) {
    ByteBuffer workbook = minimal_package("xl/workbook.xml");
    auto sniffed = convert::choose_input(workbook, std::nullopt);
    ASSERT_TRUE(sniffed);
    EXPECT_EQ(sniffed->format, FileFormat::Xlsx);
    EXPECT_TRUE(sniffed->package.has_value());

    // A given name wins over the content: the workbook is accepted as Docx, and white space, dot
    // and case are ignored.
    auto named = convert::choose_input(workbook, std::string(" .DOCX "));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->format, FileFormat::Docx);
    EXPECT_FALSE(named->package.has_value());

    auto pdf = convert::choose_input(as_bytes("%PDF-1.7\n"), std::nullopt);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->format, FileFormat::Pdf);
    EXPECT_FALSE(pdf->package.has_value());

    // An unknown name is an error even though the bytes alone would be recognised.
    auto unknown = convert::choose_input(workbook, std::string("odt"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), kUnknownFormatNameMessage);
}

// The reader given the sniffed package gives what it gives when it opens
// the bytes itself.
TEST(FormatChoice, TheHandedOverPackageReadsAsTheBytesDo) {
    ByteBuffer workbook = minimal_package("xl/workbook.xml");
    auto sniffed = convert::choose_input(workbook, std::nullopt);
    auto named = convert::choose_input(workbook, std::string("xlsx"));
    ASSERT_TRUE(sniffed && named);
    // The left side uses the package opened while sniffing; the right side has none and must open
    // the bytes.
    EXPECT_EQ(convert::ir_json(workbook, *sniffed, std::nullopt), convert::ir_json(workbook, *named, std::nullopt));
    EXPECT_EQ(convert::docling_json(workbook, *sniffed, std::nullopt),
              convert::docling_json(workbook, *named, std::nullopt));
}

// A sniffed PDF takes the PDF road of every conversion, which reports the
// loading error of a file that is only a header.
TEST(FormatChoice, PdfInputTakesThePdfRoadOfEveryConversion) {
    ByteBuffer pdf(as_bytes("%PDF-1.7\n").begin(), as_bytes("%PDF-1.7\n").end());
    auto input = convert::choose_input(pdf, std::nullopt);
    ASSERT_TRUE(input);
    const auto ir = convert::ir_json(pdf, *input, std::nullopt);
    // The failure has to be established first, because the lines below use its error as the
    // reference.
    ASSERT_FALSE(ir);
    EXPECT_EQ(convert::docling_json(pdf, *input, std::nullopt).error(), ir.error());
    EXPECT_EQ(convert::markdown(pdf, std::nullopt, RenderOptions{}, false, std::nullopt).error(), ir.error());
}

}  // namespace
}  // namespace quorvane

#include "core/errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

struct TextCase {
    std::string text;
    std::string_view expected;
};

TEST(ErrorTexts, EachVariantShowsItsTemplate) {
    const TextCase cases[] = {
        {opc_error_text(OpcError::zip("invalid Zip archive: bad")), "ZIP error: invalid Zip archive: bad"},
        {opc_error_text(OpcError::io("short read")), "IO error: short read"},
        {opc_error_text(OpcError::xml("bad tag")), "XML parse error: bad tag"},
        {opc_error_text(OpcError::missing_part("word/document.xml")),
         "Missing required part: word/document.xml"},
        {opc_error_text(OpcError::write("duplicate entry")), "Write error: duplicate entry"},
        {document_error_text(DocumentError::zip("specified file not found in archive")),
         "ZIP error: specified file not found in archive"},
        {document_error_text(DocumentError::io("m")), "IO error: m"},
        {document_error_text(DocumentError::xml("m")), "XML parse error: m"},
        {document_error_text(DocumentError::missing_part("p")), "Missing required part: p"},
        {document_error_text(DocumentError::json("m")), "JSON error: m"},
        {ooxml_error_text(OoxmlError::zip("m")), "ZIP error: m"},
        {ooxml_error_text(OoxmlError::io("m")), "IO error: m"},
        {ooxml_error_text(OoxmlError::xml("m")), "XML parse error: m"},
        {ooxml_error_text(OoxmlError::missing_part("p")), "Missing required part: p"},
        {inspect_error_text(InspectError::io("m")), "IO error: m"},
        {inspect_error_text(InspectError::parse("m")), "PDF parsing error: m"},
        {inspect_error_text(InspectError::encrypted()), "PDF is encrypted"},
        {inspect_error_text(InspectError::invalid_structure()), "Invalid PDF structure"},
        {inspect_error_text(InspectError::not_pdf("starts with PK")), "Not a PDF: starts with PK"},
        // Wrapped in a PdfError an inspection error reads the same.
        {pdf_error_text(PdfError::from(InspectError::encrypted())), "PDF is encrypted"},
        {pdf_error_text(PdfError::from(InspectError::invalid_structure())), "Invalid PDF structure"},
        {pdf_error_text(PdfError::from(InspectError::not_pdf("d"))), "Not a PDF: d"},
        {pdf_error_text(PdfError::from(InspectError::parse("p"))), "PDF parsing error: p"},
        {pdf_error_text(PdfError::object("reader's own words")), "reader's own words"},
        {pdf_error_text(PdfError::json("m")), "JSON serialization error: m"},
        // Conversions keep the data; Write becomes Xml with the same text.
        {document_error_text(to_document_error(OpcError::zip("z"))), "ZIP error: z"},
        {document_error_text(to_document_error(OpcError::io("i"))), "IO error: i"},
        {document_error_text(to_document_error(OpcError::xml("x"))), "XML parse error: x"},
        {document_error_text(to_document_error(OpcError::missing_part("p"))), "Missing required part: p"},
        {document_error_text(to_document_error(OpcError::write("w"))), "XML parse error: w"},
        {ooxml_error_text(to_ooxml_error(OpcError::zip("z"))), "ZIP error: z"},
        {ooxml_error_text(to_ooxml_error(OpcError::io("i"))), "IO error: i"},
        {ooxml_error_text(to_ooxml_error(OpcError::xml("x"))), "XML parse error: x"},
        {ooxml_error_text(to_ooxml_error(OpcError::missing_part("p"))), "Missing required part: p"},
        {ooxml_error_text(to_ooxml_error(OpcError::write("w"))), "XML parse error: w"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace quorvane

/*
 * Pins the exact wording of the error texts for package, inspection and PDF errors, including what
 * happens when one kind is converted into another. A single table pairs each produced text with
 * the expected one, and one loop compares them. A change to a prefix or to a conversion shows up
 * here as a differing string.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// One row of the table: the text the library produced and the text it should equal.
struct TextCase {
    // Owns its string, because the formatting functions' results would otherwise be gone by the
    // time the loop runs.
    std::string text;
    // A view is enough here, as it points at a string literal.
    std::string_view expected;
};

TEST(ErrorTexts, EachVariantShowsItsTemplate) {
    // The rows fall into three groups: direct texts, inspection errors wrapped in a PdfError, and
    // package errors passed through as_document_error. In the last group "w" enters as a write
    // error and must come out with the XML prefix, while the other kinds keep theirs.
    const TextCase cases[] = {
        {package_error_text(PackageError::zip("invalid Zip archive: bad")), "ZIP error: invalid Zip archive: bad"},
        {package_error_text(PackageError::io("short read")), "IO error: short read"},
        {package_error_text(PackageError::xml("bad tag")), "XML parse error: bad tag"},
        {package_error_text(PackageError::missing_part("word/document.xml")),
         "Missing required part: word/document.xml"},
        {package_error_text(PackageError::write("duplicate entry")), "Write error: duplicate entry"},
        {package_error_text(PackageError::zip("specified file not found in archive")),
         "ZIP error: specified file not found in archive"},
        {package_error_text(PackageError::json("m")), "JSON error: m"},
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
        // As a document reports it, the data stays; Write becomes Xml with the same text.
        {package_error_text(as_document_error(PackageError::zip("z"))), "ZIP error: z"},
        {package_error_text(as_document_error(PackageError::io("i"))), "IO error: i"},
        {package_error_text(as_document_error(PackageError::xml("x"))), "XML parse error: x"},
        {package_error_text(as_document_error(PackageError::missing_part("p"))), "Missing required part: p"},
        {package_error_text(as_document_error(PackageError::write("w"))), "XML parse error: w"},
        {package_error_text(as_document_error(PackageError::json("j"))), "JSON error: j"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong text.
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace quorvane

/*
 * Tests the way from raw bytes to a loaded document: the header check, the repairs of damaged
 * bytes, the list of repaired candidates, the translation of reader errors and the load as a
 * whole. The steps are first tested alone through tables of inputs and expected results. The later
 * tests build complete PDFs in memory and load them, to show that the steps work together. Input
 * strings are kept in named variables because the loaded document goes on reading them.
 */
#include "load/load_document.hpp"
#include "reader/check_pdf_header.hpp"

#include <gtest/gtest.h>

#include "pdf_support/encrypt.hpp"
#include "pdf_support/pdf_builder.hpp"

namespace folioscope {
namespace {

// The name becomes part of the test name, so it has to be unique and made of letters and digits.
struct HeaderCase {
    std::string name;
    std::string bytes;
    std::string diagnosis;  // empty: accepted
};

std::vector<HeaderCase> header_cases() {
    // Holds 1,025 blanks, which puts the marker behind the first 1,024 bytes that are searched.
    const std::string blanks_1024(1025, ' ');
    // Strings with NUL bytes inside are given an explicit length, since a plain literal would end
    // at the first NUL. The whole marker must lie in the window: after 1,019 other bytes its five
    // bytes end exactly at 1,024 and are accepted, after 1,020 they end one byte too late.
    return {
        {"Plain", "%PDF-1.7\n", ""},
        {"BomAndBlankLines", "\xEF\xBB\xBF\r\n\n\t %PDF-1.7", ""},
        {"BareMarker", "%PDF-", ""},
        {"Empty", "", "file is empty"},
        {"MarkerPastWindow", blanks_1024 + "%PDF-1.7", "file appears to be plain text"},
        {"NoHyphen", "%PDF1.4 whatever", "file appears to be plain text"},
        {"XmlDeclarationUpper", "<?XML version=\"1.0\"?><a/>", "file appears to be XML"},
        {"OrdinaryElement", "<root><a/></root>", "file appears to be XML"},
        {"LoneAngle", "<", "file appears to be XML"},
        {"DoctypeUpper", "<!DOCTYPE HTML><p>x</p>", "file appears to be HTML"},
        {"BodyUpper", "  <BODY>text", "file appears to be HTML"},
        {"ShortDoctype", "<!doctype htm", "file appears to be XML"},
        {"AspLike", "<% code %> and more text", "file appears to be plain text"},
        {"JsonArray", "  [1, 2]", "file appears to be JSON"},
        {"JsonObject", "\xEF\xBB\xBF{\"a\": 1}", "file appears to be JSON"},
        {"Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "file appears to be a PNG image"},
        {"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF", "file appears to be a JPEG image"},
        {"Zip", std::string("PK\x03\x04\x14\0\0\0", 8), "file appears to be a ZIP archive (possibly an Office document)"},
        {"Binary", std::string("\x01\x02\x03\x80\x90\xA0\xB0\xC0", 8), "file is not a PDF"},
        {"OneCapital", "A", "file appears to be plain text"},
        // Other bytes before the marker within the window: read from the marker.
        {"VerticalTabBeforeMarker", "\v%PDF-1.4", ""},
        {"BannerBeforeMarker", "Converted by PageTool 2.1\r\n%PDF-1.4", ""},
        {"BannerMarkerEndsTheWindow", std::string(1019, 'x') + "%PDF-", ""},
        {"BannerMarkerPastWindow", std::string(1020, 'x') + "%PDF-", "file appears to be plain text"},
        // A ZIP archive whose first bytes hold the marker stays a ZIP archive.
        {"ZipHoldingMarker", std::string("PK\x03\x04%PDF-1.4", 12), "file appears to be a ZIP archive (possibly an Office document)"},
    };
}

class HeaderDiagnosis : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderDiagnosis, AcceptsOrDiagnoses) {
    const HeaderCase& c = GetParam();
    auto result = check_pdf_header(c.bytes);
    if (c.diagnosis.empty()) {
        // The error is read only when the expectation fails, as the message after the macro is not
        // evaluated on success.
        EXPECT_TRUE(result.has_value()) << result.error().message;
    } else {
        ASSERT_FALSE(result.has_value());
        // Compares the complete text shown to the user, so an empty file must give "Not a PDF:
        // file is empty".
        EXPECT_EQ(quorvane::inspect_error_text(result.error()), "Not a PDF: " + c.diagnosis);
    }
}

INSTANTIATE_TEST_SUITE_P(PdfLoad, HeaderDiagnosis, ::testing::ValuesIn(header_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

struct StructureCase {
    std::string name;
    std::string input;
    std::string expected;  // empty: left unchanged
};

TEST(PdfLoad, StructureTypeRepairInsertsMissingSlashes) {
    const std::string tagged = "<< /StructTreeRoot 3 0 R >> ";
    // The repair applies only to input that mentions /StructTreeRoot, as the NotTagged case shows.
    // A type must match as a whole word: Figure2 is not Figure with something behind it, and TOCI
    // gets one slash as itself rather than as TOC. A type may also end with the input.
    const std::vector<StructureCase> cases = {
        {"BareP", tagged + "<< /S P/K 1 >>", tagged + "<< /S /P/K 1 >>"},
        {"BareH1", tagged + "<< /S H1>>", tagged + "<< /S /H1>>"},
        {"Both", tagged + "/S P\n/S H1>>", tagged + "/S /P\n/S /H1>>"},
        {"AtEnd", tagged + "/S Table", tagged + "/S /Table"},
        {"LongerNameLeftAlone", tagged + "<< /S Figure2 >>", ""},
        {"TOCIIsNotTOC", tagged + "<< /S TOCI >>", tagged + "<< /S /TOCI >>"},
        {"AlreadyAName", tagged + "<< /S /P >>", ""},
        {"NotTagged", "<< /Type /Catalog >> << /S P/K 1 >>", ""},
    };
    for (const StructureCase& c : cases) {
        auto repaired = repair_structure_type_names(c.input);
        // An empty result means nothing was changed, which lets the caller tell a repaired copy
        // from the input it already has.
        if (c.expected.empty()) {
            EXPECT_FALSE(repaired) << c.name;
        } else {
            // Comparing the optional itself makes a missing repair fail the test instead of
            // reading a value that is not there.
            EXPECT_EQ(repaired, c.expected) << c.name;
        }
    }
}

TEST(PdfLoad, EndMarkerRepair) {
    // Longer than the 1,024 bytes searched at the end, so that a marker placed before it is out of
    // reach.
    const std::string body(2000, 'x');
    // The blanks after the cut marker are dropped before the missing letter and a single line feed
    // are added, so a trailing "\r\n" becomes "\n".
    EXPECT_EQ(repair_eof_marker(body + "%%EO\r\n"), body + "%%EOF\n");
    EXPECT_EQ(repair_eof_marker("%%EO"), "%%EOF\n");
    EXPECT_FALSE(repair_eof_marker(body + "%%EOF\n"));
    EXPECT_FALSE(repair_eof_marker("%%EOF%%EO"));  // the marker is in the last 1024 bytes
    EXPECT_FALSE(repair_eof_marker(body + "%%E"));
    EXPECT_FALSE(repair_eof_marker("  \n"));
    // A marker further back than the last 1024 bytes does not count.
    EXPECT_EQ(repair_eof_marker("%%EOF" + body + "%%EO"), "%%EOF" + body + "%%EOF\n");
}

// The third argument is the original input. A candidate is dropped when there is none, when it
// equals the original or when it is already in the list, so no bytes are parsed twice. Of the five
// calls two leave an entry, in the order they came.
TEST(PdfLoad, CandidatesAreNewAndDistinct) {
    std::vector<std::string> candidates;
    push_candidate(candidates, std::nullopt, "first");
    push_candidate(candidates, std::string("first"), "first");
    push_candidate(candidates, std::string("second"), "first");
    push_candidate(candidates, std::string("second"), "first");
    push_candidate(candidates, std::string("third"), "first");
    EXPECT_EQ(candidates, (std::vector<std::string>{"second", "third"}));
}

TEST(PdfLoad, LoadErrorsMapToInspectErrors) {
    using K = ReaderErrorKind;
    using IK = InspectError::Kind;
    // Encryption is recognised by kind and also by the message of an Unimplemented error, while
    // any other Unimplemented error becomes a parse error. Encrypted and InvalidStructure lose the
    // reader's message, and a bad header gets a fixed text in place of it.
    const std::vector<std::tuple<ReaderError, IK, std::string>> cases = {
        {{K::InvalidPassword, "pw"}, IK::Encrypted, ""},
        {{K::UnsupportedSecurityHandler, "handler"}, IK::Encrypted, ""},
        {{K::Unimplemented, "document is encrypted"}, IK::Encrypted, ""},
        {{K::Unimplemented, "feature x"}, IK::Parse, "feature x"},
        {{K::InvalidFileHeader, "bad header"}, IK::NotPdf, "invalid PDF file header"},
        {{K::Parse, "syntax"}, IK::Parse, "syntax"},
        {{K::InvalidStructure, "xref"}, IK::InvalidStructure, ""},
        {{K::Io, "read failed"}, IK::Io, "read failed"},
        {{K::Other, "anything"}, IK::Parse, "anything"},
    };
    for (const auto& [error, kind, message] : cases) {
        const InspectError mapped = map_load_error(error);
        EXPECT_EQ(mapped.kind, kind) << error.message;
        EXPECT_EQ(mapped.message, message) << error.message;
    }
}

std::string two_page_pdf() { return testing::pdf_with_pages({"BT (a) Tj ET", "BT (b) Tj ET"}); }

TEST(PdfLoad, LoadsPagesAndEmptyPageLists) {
    const std::string two_pages = two_page_pdf();
    auto doc = load_pdf_document(two_pages);
    ASSERT_TRUE(doc) << doc.error().message;
    EXPECT_EQ(doc->page_count, 2u);

    // A page tree without pages is a valid document of zero pages, not a load error.
    testing::PdfBuilder empty;
    empty.add_page_tree({});
    const std::string empty_tree = empty.build();
    auto no_pages = load_pdf_document(empty_tree);
    ASSERT_TRUE(no_pages) << no_pages.error().message;
    EXPECT_EQ(no_pages->page_count, 0u);
}

TEST(PdfLoad, TaggedFileWithBareTypesLoads) {
    testing::PdfBuilder pdf;
    const int content = pdf.add_stream("", "BT (a) Tj ET");
    // The type P lacks its slash on purpose, and the reference to a structure tree in the catalog
    // below makes the file count as tagged.
    const int element = pdf.add("<< /Type /StructElem /S P /K 0 >>");
    const int tree = pdf.add("<< /Type /StructTreeRoot /K " + testing::ref(element) + " >>");
    // The page names the tree as its parent and the tree names the page as its kid, so one number
    // has to be reserved before either body can be written.
    const int pages = pdf.reserve();
    const int page = pdf.add("<< /Type /Page /Parent " + testing::ref(pages) + " /Contents " + testing::ref(content) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + testing::ref(page) + "] /Count 1 >>");
    const int root = pdf.add("<< /Type /Catalog /Pages " + testing::ref(pages) + " /StructTreeRoot " +
                             testing::ref(tree) + " >>");
    pdf.set_root(root);
    const std::string bytes = pdf.build();
    auto doc = load_pdf_document(bytes);
    ASSERT_TRUE(doc) << doc.error().message;
    // Finding the name P in the loaded object proves that the repaired bytes were the ones parsed;
    // a successful load alone would not show it.
    const Object type = doc->document.object({static_cast<std::uint32_t>(element), 0})->get("S");
    EXPECT_TRUE(type.is_name("P"));
}

TEST(PdfLoad, PrefixBeforeTheHeaderLoads) {
    for (const std::string prefix : {"\xEF\xBB\xBF\n\n  ", "Converted by PageTool 2.1\r\n", "From: a@b.example\n\n"}) {
        // The prefix is added after the PDF was built, so the byte offsets stored inside still
        // count from the header. The first prefix shifts everything by 7 bytes, and the reader has
        // to allow for that to find both pages.
        const std::string bytes = prefix + two_page_pdf();
        auto doc = load_pdf_document(bytes);
        ASSERT_TRUE(doc) << prefix << doc.error().message;
        EXPECT_EQ(doc->page_count, 2u);
    }
}

// A file encrypted with an empty user password opens without asking for one, so it must load like
// a plain file, while a real password must end in the encryption error.
TEST(PdfLoad, EmptyUserPasswordOpensAndRealPasswordIsEncrypted) {
    auto open = testing::encrypt_with_qpdf(two_page_pdf(), "");
    auto locked = testing::encrypt_with_qpdf(two_page_pdf(), "user-secret");
    if (!open || !locked) GTEST_SKIP() << "qpdf command-line tool not available";
    auto opened = load_pdf_document(*open);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->page_count, 2u);
    // Pages are counted from 1. Reading back the exact content shows that the stream was really
    // decrypted, since a page count can be right while the streams are still unreadable.
    auto stream = opened->document.object(opened->document.page_content_ids(*opened->document.page(1)).at(0));
    EXPECT_EQ(opened->document.decoded_stream_data(*stream), "BT (a) Tj ET");

    auto refused = load_pdf_document(*locked);
    ASSERT_FALSE(refused);
    EXPECT_EQ(quorvane::inspect_error_text(refused.error()), "PDF is encrypted");
}

TEST(PdfLoad, UnreadableFileReportsTheReaderText) {
    // The header is valid and the damage comes after it, so the error may be of another kind but
    // must not claim that the file is no PDF.
    const std::string_view garbage = "%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage";
    auto result = load_pdf_document(garbage);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().kind, InspectError::Kind::NotPdf);
}

}  // namespace
}  // namespace folioscope

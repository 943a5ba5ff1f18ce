// The reader's own object table against the PDF library: every object reads
// the same through both roads, documents the table must not read (damaged,
// encrypted) read as the library reads them, and the value budget is spent
// the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/limits.hpp"
#include "pdf_object_description.hpp"
#include "pdf_support/encrypt.hpp"
#include "pdf_support/object_stream_pdf.hpp"
#include "pdf_support/pdf_builder.hpp"
#include "reader/library_only_opening.hpp"
#include "reader/reader.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// Both roads over the same bytes.
struct BothRoads {
    explicit BothRoads(std::string file)
        : bytes(std::move(file)),
          table(Document::load_borrowed(bytes)),
          library(detail::LibraryOnlyOpening::load_borrowed(bytes)) {}
    std::string bytes;
    std::expected<Document, ReaderError> table;
    std::expected<Document, ReaderError> library;
};

std::string describe(const std::optional<Object>& object) {
    return object ? quorvane::fuzz::ObjectDescription(100000).describe(*object) : "none";
}

// Every listed object and every page, described through both roads, in the
// given order of ids.
void expect_same_reads(BothRoads& roads, const std::vector<ObjectId>& ids) {
    ASSERT_TRUE(roads.table.has_value()) << roads.table.error().message;
    ASSERT_TRUE(roads.library.has_value());
    for (const ObjectId& id : ids) {
        EXPECT_EQ(describe(roads.table->object(id)), describe(roads.library->object(id))) << "object " << id.number;
    }
    ASSERT_EQ(roads.table->page_count(), roads.library->page_count());
    for (std::uint32_t page = 1; page <= roads.table->page_count(); ++page) {
        EXPECT_EQ(describe(roads.table->page(page)), describe(roads.library->page(page))) << "page " << page;
    }
}

std::vector<ObjectId> listed_ids(const Document& document) {
    std::vector<ObjectId> ids;
    for (const XrefLocation& location : document.xref_locations()) ids.push_back(location.id);
    return ids;
}

// Values of every kind, escapes, dictionaries and arrays past the size from
// which the table indexes them, keys out of order, null values and
// references to missing objects.
std::vector<std::string> varied_objects() {
    std::string large_dictionary = "<<";
    for (int key = 40; key-- > 0;) large_dictionary += " /K" + std::to_string(key % 7) + "x" + std::to_string(key) + " " + std::to_string(key);
    large_dictionary += " /Gone null /Ref 999 0 R >>";
    std::string large_array = "[";
    for (int item = 0; item < 50; ++item) large_array += " [" + std::to_string(item) + " (s)]";
    large_array += " 999 0 R null ]";
    return {
        "<< /Zeta 1 /Alpha (a\\)b\\101\\\nc) /N#41me /x#20y /Real -.5 /Big 3.25 /Neg -17 /T true /F false"
        " /Hex <48 656c6C6f> /Nested << /In [1 << /Deep [(x)] >>] >> /Missing 999 0 R /Empty << >> >>",
        large_dictionary,
        large_array,
        "[/a /b 2 0 R [] << /Key /Value >>]",
    };
}

TEST(ObjectTable, ReadsEveryObjectAsTheLibraryReadsIt) {
    for (const bool in_object_stream : {false, true}) {
        SCOPED_TRACE(in_object_stream ? "object stream members" : "file body");
        std::string file;
        if (in_object_stream) {
            // Objects 1..4 in the body, 5..8 in the stream (the last refers
            // back to the first member, the font from the body).
            testing::ObjectStreamPdf spec;
            const std::string content = "BT /F1 12 Tf (Hi) Tj ET";
            spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
                         "/Properties 6 0 R /Pattern 7 0 R >> >>",
                         PdfBuilder::stream_body("", content)};
            spec.members = varied_objects();
            spec.members[3] = "[/a 5 0 R 4 0 R << /Key /Value >>]";
            file = testing::build_object_stream_pdf(spec);
        } else {
            PdfBuilder pdf;
            std::vector<int> numbers;
            for (const std::string& body : varied_objects()) numbers.push_back(pdf.add(body));
            const int content = pdf.add_stream("/Extra " + ref(numbers[0]), "BT (Hi) Tj ET", true);
            pdf.add_page_tree({PdfBuilder::page(content, "/Font " + ref(numbers[0]) + " /Properties " + ref(numbers[1]),
                                                "/Rotate 0 /Arr " + ref(numbers[2]))});
            file = pdf.build();
        }
        BothRoads roads(file);
        ASSERT_TRUE(roads.table.has_value());
        expect_same_reads(roads, listed_ids(*roads.table));
        // Read again, once every object is in the table.
        expect_same_reads(roads, listed_ids(*roads.table));
    }
}

TEST(ObjectTable, ObjectsReadAfterTheLibraryRebuiltItsTableAreReadThroughIt) {
    // Object 1 is written twice, the later copy past the end of the file;
    // object 2 cannot be read where the table places it, so reading it makes
    // the library rebuild its table, after which it reads object 1 otherwise
    // than the file's table has it. Read first, object 1 is the first copy.
    PdfBuilder pdf;
    const int first = pdf.add("<< /Type /Font /BaseFont /Older >>");
    const int broken = pdf.add("<< /Type /Font /BaseFont /Broken >>");
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "BT ET"), "/Font << /F1 " + ref(first) + " /F2 " +
                                                                       ref(broken) + " >>")});
    std::string file = pdf.build();
    const std::string header = std::to_string(broken) + " 0 obj";
    file.replace(file.find(header), header.size(), std::to_string(broken) + " 0 xbj");
    file += std::to_string(first) + " 0 obj\n<< /Type /Font /BaseFont /Newer >>\nendobj\n";
    const ObjectId first_id{static_cast<std::uint32_t>(first), 0};
    const ObjectId broken_id{static_cast<std::uint32_t>(broken), 0};
    for (const auto& order : {std::vector<ObjectId>{broken_id, first_id}, std::vector<ObjectId>{first_id, broken_id}}) {
        BothRoads roads(file);
        expect_same_reads(roads, order);
    }
    BothRoads roads(file);
    ASSERT_TRUE(roads.table);
    EXPECT_EQ(roads.table->object(first_id).value_or(Object{}).get("BaseFont").as_name(), "Older");
}

TEST(ObjectTable, DamagedAndEncryptedDocumentsReadAsTheLibraryReadsThem) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name (secret text) >>");
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "BT /F1 12 Tf (Hi) Tj ET"), "/Font << /F1 " + ref(font) + " >>"),
                       PdfBuilder::page(pdf.add_stream("", "BT ET"))});
    const std::string plain = pdf.build();

    // Every offset of the table off by some bytes: the library rebuilds it.
    std::string shifted = plain;
    shifted.insert(shifted.find("1 0 obj"), "% shifted\n");
    // An object header damaged: it is found only by rebuilding the table.
    std::string damaged = plain;
    damaged.replace(damaged.find(std::to_string(font) + " 0 obj"), 1, " ");
    std::vector<std::pair<const char*, std::string>> cases = {{"shifted offsets", shifted}, {"damaged header", damaged}};
    if (auto encrypted = testing::encrypt_with_qpdf(plain, "")) cases.emplace_back("encrypted", *encrypted);

    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        BothRoads roads(file);
        ASSERT_EQ(roads.table.has_value(), roads.library.has_value());
        if (!roads.table) continue;
        EXPECT_EQ(roads.table->page_count(), 2u);
        expect_same_reads(roads, listed_ids(*roads.library));
    }
}

TEST(ObjectTable, ValueBudgetIsSpentAsOnTheLibrarysRoad) {
    // 1,100 fonts of 2,000 widths each: 2.2 million values when every font
    // is read, past the budget; the fonts stand in the file body or in one
    // object stream.
    constexpr int kFonts = 1100;
    std::string widths = "[";
    for (int i = 0; i < 2000; ++i) widths += " 0";
    widths += " ]";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths " + widths + " >>";
    for (const bool in_object_stream : {false, true}) {
        SCOPED_TRACE(in_object_stream ? "object stream members" : "file body");
        std::string names;
        std::string file;
        if (in_object_stream) {
            testing::ObjectStreamPdf spec;
            for (int i = 0; i < kFonts; ++i) names += " /F" + std::to_string(i) + " " + ref(5 + i);
            spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font <<" + names + " >> >> >>",
                         PdfBuilder::stream_body("", "BT ET")};
            spec.members.assign(kFonts, font);
            file = testing::build_object_stream_pdf(spec);
        } else {
            PdfBuilder pdf;
            for (int i = 0; i < kFonts; ++i) names += " /F" + std::to_string(i) + " " + ref(pdf.add(font));
            pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "BT ET"), "/Font <<" + names + " >>")});
            file = pdf.build();
        }
        BothRoads roads(file);
        ASSERT_TRUE(roads.table.has_value()) << roads.table.error().message;
        ASSERT_TRUE(roads.library.has_value());
        std::vector<std::size_t> sizes[2];
        const Document* documents[2] = {&*roads.table, &*roads.library};
        for (int road = 0; road < 2; ++road) {
            for (const auto& [name, value] : documents[road]->page_fonts(*documents[road]->page(1))) {
                sizes[road].push_back(value.get("Widths").size());
            }
        }
        EXPECT_EQ(sizes[0], sizes[1]);
        const auto table_refusal = roads.table->object_values_refusal();
        const auto library_refusal = roads.library->object_values_refusal();
        ASSERT_TRUE(table_refusal.has_value());
        ASSERT_TRUE(library_refusal.has_value());
        EXPECT_EQ(table_refusal->message, library_refusal->message);
    }
}

}  // namespace
}  // namespace folioscope

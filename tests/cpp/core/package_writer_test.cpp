/*
 * Builds packages with PackageWriter and checks the finished archive: entry names and order, the
 * XML of the generated parts, and the header fields of each entry. Parts are written first, and
 * finish_package then consumes the writer and appends the content types and the package
 * relationships. The results are read back through zip::Reader, so the writer is tested together
 * with the reader's view of its bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors.hpp"
#include "core/package_writer.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kEmptyRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";

struct Entries {
    std::vector<std::string> names;
    std::vector<std::string> texts;
};

// Returns names and texts in archive order, with the same index for both, and checks the header
// fields of each entry on the way.
Entries entries_of(const ByteBuffer& bytes) {
    Entries out;
    auto reader = zip::Reader::open(bytes);
    EXPECT_TRUE(reader);
    for (std::size_t i = 0; i < reader->size(); ++i) {
        const zip::Entry& e = reader->entry(i);
        out.names.emplace_back(e.name);
        auto text = reader->read_text(i);
        EXPECT_TRUE(text);
        out.texts.push_back(*text);
        // Method 8 is deflate. The DOS date 0x21 encodes 1 January 1980, with month 1 shifted left
        // by five bits plus day 1. A fixed date and time are needed for equal calls to give equal
        // bytes.
        EXPECT_EQ(e.method, 8) << e.name;
        EXPECT_EQ(e.dos_date, 0x21) << e.name;
        EXPECT_EQ(e.dos_time, 0) << e.name;
        // The upper 16 bits hold the Unix mode, here a regular file with permissions 644.
        EXPECT_EQ(e.external_attributes, 0100644u << 16) << e.name;
    }
    return out;
}

TEST(PackageWriter, EmptyPackageHoldsTheTwoFixedParts) {
    auto bytes = PackageWriter().finish_package();
    ASSERT_TRUE(bytes);
    Entries entries = entries_of(*bytes);
    EXPECT_EQ(entries.names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels"}));
    EXPECT_EQ(entries.texts[0], std::string(kDeclaration) +
                                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>");
    EXPECT_EQ(entries.texts[1], std::string(kDeclaration) + std::string(kEmptyRelationships));
    // The total of 140 is 56 bytes of declaration with its newline, 76 for the opening tag and 8
    // for the closing tag.
    EXPECT_EQ(entries.texts[0].size(), 132u + 8u);
}

ByteBuffer sample_package() {
    PackageWriter writer;
    writer.add_default("xml", "application/xml");
    // Defaults are not merged, so the expected content types list this one twice.
    writer.add_default("xml", "application/xml");
    // Override names may come with or without a leading slash, and the written part name has
    // exactly one either way.
    writer.add_override("word/document.xml", "main");
    writer.add_override("/a&b.xml", "t\"q");
    writer.add_package_relationship({"rId1", "office", "word/document.xml", std::nullopt});
    EXPECT_TRUE(writer.write_part("word/document.xml", std::string_view("<w:document/>")));
    // An empty list writes no part. The next call uses the same part name and would otherwise be
    // refused as a duplicate.
    EXPECT_TRUE(writer.write_part_relationships("word/document.xml", {}));
    EXPECT_TRUE(writer.write_part_relationships(
        "word/document.xml", {{"rId1", "link", "https://x?a=1&b=<2>", "External"}, {"rId2", "img", "media/i.png", std::nullopt}}));
    // Finishing needs an rvalue, so the writer is moved from and must not be used afterwards.
    auto bytes = std::move(writer).finish_package();
    EXPECT_TRUE(bytes);
    return *bytes;
}

TEST(PackageWriter, PartsThenContentTypesThenPackageRelationships) {
    ByteBuffer bytes = sample_package();
    Entries entries = entries_of(bytes);
    EXPECT_EQ(entries.names, (std::vector<std::string>{"word/document.xml", "word/_rels/document.xml.rels",
                                                       "[Content_Types].xml", "_rels/.rels"}));
    EXPECT_EQ(entries.texts[1],
              std::string(kDeclaration) +
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"link\" Target=\"https://x?a=1&amp;b=&lt;2&gt;\" TargetMode=\"External\"/>"
                  "<Relationship Id=\"rId2\" Type=\"img\" Target=\"media/i.png\"/></Relationships>");
    EXPECT_EQ(entries.texts[2],
              std::string(kDeclaration) +
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
                  "<Override PartName=\"/a&amp;b.xml\" ContentType=\"t&quot;q\"/></Types>");
    EXPECT_EQ(entries.texts[3], std::string(kDeclaration) +
                                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                    "<Relationship Id=\"rId1\" Type=\"office\" Target=\"word/document.xml\"/></Relationships>");
    EXPECT_EQ(sample_package(), bytes) << "the same calls give the same bytes";
}

TEST(PackageWriter, RepeatedNamesAreRefused) {
    PackageWriter writer;
    ASSERT_TRUE(writer.write_part("a.xml", std::string_view("1")));
    auto again = writer.write_part("a.xml", std::string_view("2"));
    ASSERT_FALSE(again);
    EXPECT_EQ(package_error_text(again.error()), "ZIP error: invalid Zip archive: duplicate file name 'a.xml'");

    // The names of the two generated parts are not reserved while parts are being written. The
    // clash appears when finish_package adds its own _rels/.rels.
    PackageWriter clash;
    ASSERT_TRUE(clash.write_part("_rels/.rels", std::string_view("mine")));
    auto finished = std::move(clash).finish_package();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, PackageError::Kind::Zip);
}

}  // namespace
}  // namespace quorvane

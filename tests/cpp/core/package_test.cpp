/*
 * Runs the package layer on small archives built in memory, from opening and content types through
 * part reads, listings and relationships to property parts. A package reads from the buffer it was
 * opened on, so the open helper returns both and each test keeps both alive. Part reads add to the
 * running count in bytes_read, which the size limits depend on, so the order of reads within a
 * test matters. Failures are mostly checked by their full message text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/property_parts.hpp"
#include "zip_fixtures.hpp"

namespace quorvane {
namespace {

using testing::build_archive;
using testing::RawEntry;

// The upper-case extension must be found under lower-case xml. The override for lonely.xml has no
// content type and is dropped, which is why the test expects one override.
constexpr const char* kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"XML\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"doc\"/><Override PartName=\"/lonely.xml\"/></Types>";

// A package together with the bytes it reads in place.
struct Opened {
    // The bytes must live as long as the package. They are moved in after opening, which relies on
    // the move keeping the same storage, as it does for a vector.
    ByteBuffer bytes;
    Package package;
};

// Meant for archives that should open. Tests of failing archives call open_package themselves and
// compare through error_text.
Opened open(ByteBuffer bytes) {
    auto package = open_package(bytes);
    EXPECT_TRUE(package) << (package ? "" : package_error_text(package.error()));
    return {std::move(bytes), std::move(*package)};
}

// Success gets a text of its own, so an archive that opens against expectation shows up as a plain
// mismatch.
std::string error_text(const std::expected<Package, PackageError>& result) {
    return result ? "(opened)" : package_error_text(result.error());
}

TEST(OpenPackage, ContentTypesAndTheirFailures) {
    auto [package_bytes, package] = open(build_archive({{.name = "[Content_Types].xml", .data = kContentTypes}}));
    EXPECT_EQ(package.defaults.at("xml"), "application/xml");
    EXPECT_EQ(package.overrides.at("/word/document.xml"), "doc");
    EXPECT_EQ(package.overrides.size(), 1u);
    // Reading the content types while opening is not charged to the running count.
    EXPECT_EQ(package.bytes_read, 0u);

    // The content types part is optional: without it the package opens with both maps empty.
    auto [without_bytes, without] = open(build_archive({{.name = "a.xml", .data = "<a/>"}}));
    EXPECT_TRUE(without.defaults.empty() && without.overrides.empty());

    // Each case breaks the content types part in one way, and opening must then fail as a whole.
    // In the malformed case position 16 is the start of the wrong end tag, after 7 characters for
    // the first tag and 9 for the second. The declared size of 67108865 is one byte over 64 MiB.
    struct Case {
        const char* label;
        RawEntry content_types;
        const char* text;
    } cases[] = {
        {"malformed", {.name = "[Content_Types].xml", .data = "<Types><Default></Types>"},
         "XML parse error: mismatched end tag: expected </Default>, found </Types> at position 16"},
        {"not utf-8", {.name = "[Content_Types].xml", .data = "<Types>\xFF</Types>"},
         "IO error: stream did not contain valid UTF-8"},
        {"over the part limit", {.name = "[Content_Types].xml", .data = "<Types/>", .declared_size = 67108865},
         "XML parse error: Part '[Content_Types].xml' exceeds maximum uncompressed size (67108865 bytes > 67108864 "
         "bytes)"},
        {"encrypted", {.name = "[Content_Types].xml", .data = "<Types/>", .flags = 1},
         "ZIP error: unsupported Zip archive: entry '[Content_Types].xml' is encrypted (a password is required)"},
        {"bad checksum", {.name = "[Content_Types].xml", .data = "<Types/>", .crc = 7}, "IO error: Invalid checksum"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_text(open_package(build_archive({c.content_types}))), c.text) << c.label;
    EXPECT_EQ(error_text(open_package(ByteBuffer{})),
              "ZIP error: invalid Zip archive: could not find the end of central directory record");
}

TEST(ReadPart, NamesCountingAndCaching) {
    auto [package_bytes, package] = open(build_archive({
        {.name = "word/document.xml", .data = std::string(100, 'd')},
        {.name = "bad.xml", .data = "a\xFF" "b"},
    }));
    auto text = read_part_text(package, "/word/document.xml");
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text, std::string(100, 'd'));
    // A text read is not cached, so reading the same 100 bytes again raises the count to 200.
    ASSERT_TRUE(read_part_text(package, "word/document.xml"));
    EXPECT_EQ(package.bytes_read, 200u);

    // A missing part is not an error: the read succeeds with an empty optional and adds nothing to
    // the count.
    auto missing = read_part_text(package, "word/nothing.xml");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    // Just one leading slash is removed, so this name still starts with a slash and matches no
    // entry.
    auto double_slash = read_part_text(package, "//word/document.xml");
    ASSERT_TRUE(double_slash);
    EXPECT_FALSE(*double_slash);
    EXPECT_EQ(package.bytes_read, 200u);

    // Byte reads go through a cache keyed without regard to the leading slash. The first read adds
    // 100 to the count, and the second returns the same object and adds nothing.
    auto first = read_part_bytes(package, "word/document.xml");
    auto second = read_part_bytes(package, "/word/document.xml");
    ASSERT_TRUE(first && *first && second && *second);
    EXPECT_EQ(first->value().get(), second->value().get());
    EXPECT_EQ(package.bytes_read, 300u);

    // A part with invalid UTF-8 is still readable as text: the bad byte becomes U+FFFD, encoded as
    // EF BF BD. The content types part is stricter and fails on such bytes.
    auto lossy = read_part_text(package, "bad.xml");
    ASSERT_TRUE(lossy && *lossy);
    EXPECT_EQ(**lossy, "a\xEF\xBF\xBD" "b");
}

TEST(ReadPart, LimitsAreCheckedBeforeInflating) {
    std::string max_part(67108864, 'z');
    // max.xml is exactly at the part limit of 64 MiB and must be accepted. over.xml holds one byte
    // but declares one more than the limit, and bomb.xml declares 10 bytes while its data inflates
    // to 5000.
    auto [package_bytes, package] = open(build_archive({
        {.name = "max.xml", .data = max_part, .compressed_override = testing::deflate_raw(max_part, 1)},
        {.name = "over.xml", .data = "x", .declared_size = 67108865},
        {.name = "empty.xml", .data = ""},
        {.name = "one.xml", .data = "1"},
        {.name = "bomb.xml", .data = "", .declared_size = 10, .compressed_override = testing::deflate_raw(std::string(5000, 'b'))},
    }));
    max_part = {};
    auto max = read_part_text(package, "max.xml");
    ASSERT_TRUE(max && *max);
    EXPECT_EQ((*max)->size(), 67108864u);
    *max = std::nullopt;

    // The declared size alone decides this, since the stored data is a single byte.
    auto over = read_part_text(package, "over.xml");
    ASSERT_FALSE(over);
    EXPECT_EQ(package_error_text(over.error()),
              "XML parse error: Part 'over.xml' exceeds maximum uncompressed size (67108865 bytes > 67108864 bytes)");

    auto bomb = read_part_bytes(package, "bomb.xml");
    ASSERT_FALSE(bomb);
    EXPECT_EQ(package_error_text(bomb.error()), "IO error: the data of 'bomb.xml' runs past its declared size (10 bytes)");
    // A failed read leaves no trace: nothing is cached, and the count still covers max.xml alone.
    EXPECT_TRUE(package.part_cache.empty());
    EXPECT_EQ(package.bytes_read, 67108864u);

    package.bytes_read = 268435456;  // as after four parts of 64 MiB
    // The package limit is inclusive. The count stands at 268435456, so a part of zero bytes still
    // fits and a part of one byte goes over.
    EXPECT_TRUE(read_part_text(package, "empty.xml"));
    auto one = read_part_text(package, "one.xml");
    ASSERT_FALSE(one);
    EXPECT_EQ(package_error_text(one.error()),
              "XML parse error: Package exceeds maximum uncompressed size (268435457 bytes > 268435456 bytes)");

    package.bytes_read = UINT64_MAX - 1;  // the running count saturates instead of wrapping
    auto saturated = read_part_text(package, "one.xml");
    ASSERT_FALSE(saturated);
    EXPECT_NE(package_error_text(saturated.error()).find("(18446744073709551615 bytes"), std::string::npos);
}

TEST(ListParts, PrefixSuffixAndByteOrder) {
    auto [package_bytes, package] = open(build_archive({
        {.name = "word/header2.xml", .data = "x"},
        {.name = "word/header10.xml", .data = "x"},
        {.name = "word/header1.xml", .data = "x"},
        {.name = "word/header3.XML", .data = "x"},
        {.name = "word/headers/deep.xml", .data = "x"},
        {.name = "word/header4.xml", .data = "x", .flags = 1},
        {.name = "word/footer1.xml", .data = "x"},
    }));
    // The prefix is compared as plain text, so the deeper headers folder matches too. Byte order
    // puts header10 before header2. Left out are header3, because the suffix is case-sensitive,
    // and header4, because it is encrypted.
    EXPECT_EQ(list_parts_with_prefix(package, "/word/header"),
              (std::vector<std::string>{"word/header1.xml", "word/header10.xml", "word/header2.xml", "word/headers/deep.xml"}));
    EXPECT_TRUE(has_part(package, "/word/footer1.xml"));
    EXPECT_FALSE(has_part(package, "word/header4.xml"));  // encrypted: cannot be opened
    EXPECT_FALSE(has_part(package, "Word/footer1.xml"));
}

TEST(Relationships, PathsForParts) {
    EXPECT_EQ(rels_path_for_part("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(rels_path_for_part("//document.xml"), "_rels/document.xml.rels");
    EXPECT_EQ(rels_path_for_part(""), "_rels/.rels");
}

TEST(Relationships, ReadInDocumentOrder) {
    // Elements match by local name, so the pr prefix is accepted, but a prefixed r:Id attribute
    // does not count as Id. When Id is repeated the first one is kept, and a missing Target reads
    // as an empty string.
    const char* rels =
        "<Relationships xmlns=\"x\"><Relationship Id=\"rId1\" Type=\"t1\" Target=\"a&amp;b.xml\"/>"
        "<pr:Relationship Id=\"rId2\" Type=\"t2\" TargetMode=\"External\" Target=\"https://x\"/>"
        "<Relationship r:Id=\"no\" Type=\"t3\" Id=\"rId3\" Id=\"dup\"/><Relationship Id=\"rId1\" Target=\"&bad;\"/>"
        "</Relationships>";
    auto [package_bytes, package] = open(build_archive({{.name = "word/_rels/document.xml.rels", .data = rels},
                                          {.name = "_rels/.rels", .data = "<Relationships><Relationship></Relationships>"}}));
    auto list = read_relationships(package, "/word/document.xml");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].target, "a&b.xml");
    EXPECT_FALSE((*list)[0].target_mode);
    EXPECT_EQ((*list)[1].id, "rId2");
    EXPECT_EQ((*list)[1].target_mode, "External");
    EXPECT_EQ((*list)[2].id, "rId3");
    EXPECT_EQ((*list)[2].target, "");
    EXPECT_EQ((*list)[3].target, "&bad;");  // cannot be unescaped: kept raw

    // The map holds resolved targets: internal ones are joined to the folder of the source part,
    // and external ones are kept as they are.
    auto by_id = relationships_by_id(*list, "word/document.xml");
    EXPECT_EQ(by_id.at("rId1"), "word/&bad;");  // the later rId1 replaces the earlier
    EXPECT_EQ(by_id.at("rId2"), "https://x");

    // A part without relationships gives an empty list, while a malformed relationships part is an
    // XML error.
    auto none = read_relationships(package, "word/other.xml");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto broken = read_relationships(package, "");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, PackageError::Kind::Xml);
}

TEST(Relationships, ResolveTarget) {
    // Relative targets start from the folder of the source part. Going up past the root is
    // ignored, so three steps up from ppt/slides give x.xml. A target that already starts with the
    // source's folder, such as xl/worksheets from xl/workbook.xml, is not given that folder twice.
    // A leading slash means the package root, and the rest is then kept as written, including any
    // dots.
    struct Case {
        const char* source;
        const char* target;
        std::optional<std::string> mode;
        const char* expected;
    } cases[] = {
        {"word/document.xml", "media/image1.png", {}, "word/media/image1.png"},
        {"word/document.xml", "../customXml/item1.xml", {}, "customXml/item1.xml"},
        {"word/document.xml", "./styles.xml", {}, "word/styles.xml"},
        {"word/document.xml", "/ppt/slides/slide1.xml", {}, "ppt/slides/slide1.xml"},
        {"ppt/slides/slide1.xml", "../../../x.xml", {}, "x.xml"},
        {"", "word/document.xml", {}, "word/document.xml"},
        {"/", "word/document.xml", {}, "word/document.xml"},
        {"word/document.xml", "", {}, "word/"},
        {"xl/workbook.xml", "xl/worksheets/sheet1.xml", {}, "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "worksheets//sheet1.xml", {}, "xl/worksheets//sheet1.xml"},
        {"word/document.xml", "///", {}, ""},
        {"word/document.xml", "/a/../b.xml", {}, "a/../b.xml"},
        {"word/document.xml", "HTTPS://x", {}, "word/HTTPS://x"},
        {"word/document.xml", "HTTPS://x", "EXTERNAL", "HTTPS://x"},
        {"word/document.xml", "mailto:a@b", {}, "mailto:a@b"},
        {"word/document.xml", "x.xml", "Externals", "word/x.xml"},
    };
    for (const Case& c : cases) {
        Relationship relationship{"rId1", "t", c.target, c.mode};
        EXPECT_EQ(resolve_target(c.source, relationship), c.expected) << c.source << " + " << c.target;
    }
}

TEST(PropertiesPart, LocalNamesToTrimmedText) {
    const char* core =
        "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\">\n  <dc:title> Report </dc:title>\n"
        "  <dc:creator></dc:creator><cp:keywords/><x:a>1<!-- c -->2</x:a><b><![CDATA[skip]]></b>"
        "<c>a &amp; b</c></cp:coreProperties>";
    auto [package_bytes, package] = open(build_archive({{.name = "docProps/core.xml", .data = core},
                                          {.name = "docProps/app.xml", .data = "<a><b>&nope;</b></a>"}}));
    auto properties = read_properties_part(package, "docProps/core.xml");
    ASSERT_TRUE(properties);
    // Empty elements and CDATA content give no entry. In x:a the comment splits the text into two
    // runs, and the later run, 2, replaces the earlier one.
    EXPECT_EQ(*properties, (PropertyMap{{"title", "Report"}, {"a", "2"}, {"c", "a & b"}}));
    auto missing = read_properties_part(package, "docProps/custom.xml");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
    // An unknown entity fails the whole read here, whereas a relationship target with one is kept
    // raw. The entity begins six characters into the part, so the reported position 0 is not
    // counted from the start of the part.
    auto bad = read_properties_part(package, "docProps/app.xml");
    ASSERT_FALSE(bad);
    EXPECT_EQ(package_error_text(bad.error()), "XML parse error: unknown entity '&nope;' at position 0");
}

}  // namespace
}  // namespace quorvane

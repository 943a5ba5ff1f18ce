/*
 * Builds small zip packages in memory, runs the patch functions for the three office formats over
 * them, and compares single parts, report counts or exact error texts. package_of makes the input
 * and part_text reads one part back through load_parts. The workbook tests share one package and a
 * helper that wraps a single replacement in a patch. Part selection, the core title and the size
 * limit are also tested directly, without a full patch run.
 */
#include "patch/engines.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "patch/package.hpp"
#include "core/zip.hpp"

namespace quorvane::patch {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Entries are added in the order given, which lets a test hand over unsorted names. finish is
// called on an rvalue because it uses up the writer.
ByteBuffer package_of(const Entries& entries) {
    zip::Writer writer;
    for (const auto& [name, text] : entries) EXPECT_TRUE(writer.add(name, as_bytes(text)));
    return *std::move(writer).finish();
}

std::string part_text(const ByteBuffer& package, const std::string& name) {
    auto parts = load_parts(package);
    EXPECT_TRUE(parts);
    const auto& bytes = parts->at(name);
    return {bytes.begin(), bytes.end()};
}

// The extension is compared without regard to case, and a trailing slash is ignored. Only the last
// extension counts, so ".xml.rels" fails, and a name that is nothing but ".xml" has no extension
// at all.
TEST(PatchPackage, XmlExtensionAndScopes) {
    EXPECT_TRUE(has_xml_extension("word/header2.XML"));
    EXPECT_TRUE(has_xml_extension("a/b.Xml/"));
    EXPECT_FALSE(has_xml_extension("word/header3.xml.rels"));
    EXPECT_FALSE(has_xml_extension("word/.xml"));
    EXPECT_FALSE(has_xml_extension("word/xml"));
    const std::vector<std::string> names{"docProps/app.xml", "docProps/core.xml", "word/document.xml",
                                         "word/header1.xml", "word/header2.XML", "word/header3.xml.rels",
                                         "word/footer1.xml"};
    EXPECT_EQ(docx_scope_parts(names, DocxScope::Headers),
              (std::vector<std::string>{"word/header1.xml", "word/header2.XML"}));
    EXPECT_EQ(docx_scope_parts(names, DocxScope::Comments), std::vector<std::string>{});
    // The result is sorted by name and not kept in input order: word/footer1.xml is last in the
    // list above but comes before the headers here. The .rels part is left out.
    EXPECT_EQ(docx_scope_parts(names, DocxScope::AllText),
              (std::vector<std::string>{"docProps/app.xml", "docProps/core.xml", "word/document.xml",
                                        "word/footer1.xml", "word/header1.xml", "word/header2.XML"}));
    const std::vector<std::string> deck{"ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels",
                                        "ppt/comments/comment1.xml", "ppt/commentAuthors.xml"};
    EXPECT_EQ(pptx_scope_parts(deck, PptxScope::SlideTitles), std::vector<std::string>{"ppt/slides/slide1.xml"});
    // Three of the four names remain, since the relationship part does not end in .xml.
    EXPECT_EQ(pptx_scope_parts(deck, PptxScope::AllText).size(), 3u);
    const std::vector<std::string> book{"xl/comments1.xml", "xl/threadedComments/threadedComment1.xml",
                                        "xl/persons/person.xml", "docProps/custom.xml"};
    // Classic and threaded comments both belong to this scope; the persons part does not.
    EXPECT_EQ(xlsx_scope_parts(book, XlsxScope::Comments).size(), 2u);
    EXPECT_EQ(xlsx_scope_parts(book, XlsxScope::MetadataAll), std::vector<std::string>{"docProps/custom.xml"});
    EXPECT_TRUE(xlsx_scope_parts(book, XlsxScope::CellText).empty());
}

// The title is looked up by the Dublin Core namespace first. Where no prefix is bound to it, as
// with the "d" used here, a dc:title element is accepted by its prefix.
TEST(PatchPackage, CoreTitleReplacesOrAddsOneElement) {
    const std::string open = "<cp:coreProperties xmlns:dc=\"d\">";
    const std::string close = "</cp:coreProperties>";
    // Empty, self-closed and filled elements all end up with the same escaped text. "dc:titles"
    // merely begins with the same letters, so it must stay and a new title is added after it, just
    // before the closing root tag.
    const std::pair<std::string, std::string> cases[] = {
        {"<dc:title/>", "<dc:title>R&amp;D &lt;beta&gt;</dc:title>"},
        {"<dc:title></dc:title>", "<dc:title>R&amp;D &lt;beta&gt;</dc:title>"},
        {"<dc:title>Old</dc:title>", "<dc:title>R&amp;D &lt;beta&gt;</dc:title>"},
        // A title element with attributes keeps them; no second one is added.
        {"<dc:title xml:lang=\"en\">Old</dc:title>", "<dc:title xml:lang=\"en\">R&amp;D &lt;beta&gt;</dc:title>"},
        {"<dc:title xml:lang=\"en\" />", "<dc:title xml:lang=\"en\">R&amp;D &lt;beta&gt;</dc:title>"},
        {"<dc:titles/>", "<dc:titles/><dc:title>R&amp;D &lt;beta&gt;</dc:title>"},
    };
    for (const auto& [before, after] : cases) {
        PartMap parts;
        const std::string text = open + before + close;
        parts["docProps/core.xml"].assign(text.begin(), text.end());
        // A fresh report for each case makes the count below exactly one, whether the title was
        // replaced or added.
        PatchReport report;
        ASSERT_TRUE(write_core_title(parts, std::string("R&D <beta>"), report)) << before;
        const auto& bytes = parts["docProps/core.xml"];
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), open + after + close);
        EXPECT_EQ(report.replacements_applied, 1u);
    }
    // Without a declaration of the dc prefix on the root, the added element declares it.
    PartMap bare;
    const std::string undeclared = "<cp:coreProperties>" + close;
    bare["docProps/core.xml"].assign(undeclared.begin(), undeclared.end());
    PatchReport report;
    ASSERT_TRUE(write_core_title(bare, std::string("T"), report));
    const auto& bytes = bare["docProps/core.xml"];
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "<cp:coreProperties><dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">T</dc:title>" + close);

    // The title is found by namespace, whatever the prefix; a self-closed
    // root is opened to hold a new one.
    const std::string dc = "http://purl.org/dc/elements/1.1/";
    // In the second case the prefix d is bound to the namespace, so the undeclared dc:title is not
    // taken for the title and a d:title is added beside it. In the third, " />" becomes ">" and
    // the closing root tag is written after the new element.
    const std::pair<std::string, std::string> by_namespace[] = {
        {"<cp:coreProperties xmlns:cp=\"c\" xmlns:d=\"" + dc + "\"><d:title>Old</d:title></cp:coreProperties>",
         "<cp:coreProperties xmlns:cp=\"c\" xmlns:d=\"" + dc + "\"><d:title>T</d:title></cp:coreProperties>"},
        {"<cp:coreProperties xmlns:d=\"" + dc + "\"><dc:title>x</dc:title></cp:coreProperties>",
         "<cp:coreProperties xmlns:d=\"" + dc + "\"><dc:title>x</dc:title><d:title>T</d:title></cp:coreProperties>"},
        {"<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"c\" />",
         "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"c\"><dc:title xmlns:dc=\"" + dc +
             "\">T</dc:title></cp:coreProperties>"},
    };
    for (const auto& [before, after] : by_namespace) {
        PartMap core;
        core["docProps/core.xml"].assign(before.begin(), before.end());
        ASSERT_TRUE(write_core_title(core, std::string("T"), report)) << before;
        EXPECT_EQ(std::string(core["docProps/core.xml"].begin(), core["docProps/core.xml"].end()), after);
    }

    // Without a closing root tag there is no place to insert the title, and the error names that
    // tag as the text that was not found. A part that is absent altogether gives a different
    // error.
    PartMap broken;
    broken["docProps/core.xml"] = {'n', 'o', 'n', 'e'};
    auto failed = write_core_title(broken, std::string("T"), report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(fmt_patch_error(failed.error()), "text not found in docProps/core.xml: </cp:coreProperties>");
    PartMap none;
    EXPECT_EQ(fmt_patch_error(write_core_title(none, std::string("T"), report).error()),
              "missing part: docProps/core.xml");
    // With no title to write the call succeeds even though the part is missing.
    EXPECT_TRUE(write_core_title(none, std::nullopt, report));
}

// An empty patch still rewrites the package. Names sort by byte value: "a.xml" comes before "a/"
// because a dot is lower than a slash, and the accented name comes last because its first UTF-8
// byte is above the ASCII range.
TEST(PatchPackage, RewriteSortsNamesAndFlagsUtf8Names) {
    ByteBuffer package = package_of({{"b.xml", "2"}, {"a/", ""}, {"é.xml", "3"}, {"a.xml", "1"}});
    auto output = patch_docx(package, DocxPatch{});
    ASSERT_TRUE(output);
    auto archive = zip::Reader::open(output->content);
    ASSERT_TRUE(archive);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        names.emplace_back(archive->entry(i).name);
        // Bit 0x0800 marks a UTF-8 name in the zip format and is expected only where the name has
        // non-ASCII characters.
        EXPECT_EQ((archive->entry(i).flags & 0x0800) != 0, names.back() == "é.xml");
        // The date field is the same for every entry, so it does not depend on when the test runs.
        EXPECT_EQ(archive->entry(i).dos_date, 0x0021);
        // Method 8 is deflate, expected here even for the empty entry.
        EXPECT_EQ(archive->entry(i).method, 8);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "a/", "b.xml", "é.xml"}));
    // No part counts as scanned, because the patch asks for no replacement.
    EXPECT_EQ(output->report.parts_scanned, 0u);
}

TEST(PatchPackage, OversizedPartsAreRefusedBeforeInflating) {
    ByteBuffer package = package_of({{"a.xml", "<a/>"}});
    // Forge the declared uncompressed size in the central directory to 80 MiB.
    const std::uint8_t signature[] = {0x50, 0x4b, 0x01, 0x02};
    // The bytes searched for open a central directory record. The package has one entry, so the
    // first hit is the record of a.xml.
    auto central = std::search(package.begin(), package.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(central, package.end());
    const std::uint32_t forged = 80u << 20;
    // The uncompressed size is stored 24 bytes into the record, in little-endian order, so this
    // copy relies on a little-endian host. The real content is only four bytes long; the refusal
    // therefore has to come from the declared size, 83886080 against a limit of 67108864.
    std::memcpy(&*(central + 24), &forged, sizeof forged);
    auto loaded = load_parts(package);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(fmt_patch_error(loaded.error()),
              "io error: Part 'a.xml' exceeds maximum uncompressed size (83886080 bytes > 67108864 bytes)");
    // Only the prefix is compared, which leaves the detail of the zip error open.
    EXPECT_TRUE(fmt_patch_error(load_parts(as_bytes("junk")).error()).starts_with("zip error: "));
}

// The first item has "foo" twice in one element. The second splits it over two runs, "fo" and "o
// it's", to show whether a match may cross runs. The third has no match, and its bare apostrophe
// and character reference reveal any needless rewriting.
const std::string kSharedStrings =
    "<sst><si><t>foo foo</t></si><si><r><rPr><b/></rPr><t>fo</t></r><r><t xml:space=\"preserve\">o it's</t></r>"
    "</si><si><t>it's &#65;</t></si></sst>";

// "foo" occurs in the shared strings, in an inline string and in the company name, so a test can
// tell which parts a scope reached. There are no comment parts, which the failure texts depend on.
ByteBuffer workbook_package() {
    return package_of({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Alpha Alpha\"/><sheet name=\"Alpha\"/>"
                                           "</sheets></workbook>"},
                       {"xl/sharedStrings.xml", kSharedStrings},
                       {"xl/worksheets/sheet1.xml", "<worksheet><c t=\"inlineStr\"><is><t>foo</t></is></c></worksheet>"},
                       {"docProps/app.xml", "<Properties><Company>Acme foo</Company></Properties>"},
                       {"docProps/core.xml", "<cp:coreProperties><dc:title>x</dc:title></cp:coreProperties>"}});
}

// keep_formatting decides how text is matched: false looks at each text element alone, true also
// finds a match that is spread over several runs.
XlsxPatch xlsx_patch(XlsxScope scope, const std::string& from, const std::string& to, ReplaceMode mode,
                     bool keep_formatting) {
    XlsxPatch patch;
    patch.scoped_replacements.push_back({scope, {from, to, mode, MatchPolicy::Exact, keep_formatting}});
    return patch;
}

TEST(XlsxPatch, TextElementsOneByOne) {
    // The "foo" split over two runs is not found in this mode, so only the first item changes, and
    // the ampersand of the new text is escaped.
    auto output = patch_xlsx(workbook_package(), xlsx_patch(XlsxScope::SharedStrings, "foo", "b&r",
                                                           ReplaceMode::First, false));
    ASSERT_TRUE(output);
    // Mode first applies per element; elements that do not change keep their bytes.
    EXPECT_EQ(part_text(output->content, "xl/sharedStrings.xml"),
              "<sst><si><t>b&amp;r foo</t></si><si><r><rPr><b/></rPr><t>fo</t></r><r><t xml:space=\"preserve\">"
              "o it's</t></r></si><si><t>it's &#65;</t></si></sst>");
    EXPECT_EQ(output->report.replacements_applied, 1u);

    // The split match puts "X" in the first run and takes the "o" from the second. That second run
    // is written anew, so its apostrophe becomes "&apos;", while the untouched third item keeps
    // its original bytes. Two matches in the first item and one in the second make three.
    auto kept = patch_xlsx(workbook_package(), xlsx_patch(XlsxScope::SharedStrings, "foo", "X", ReplaceMode::All, true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(part_text(kept->content, "xl/sharedStrings.xml"),
              "<sst><si><t>X X</t></si><si><r><rPr><b/></rPr><t>X</t></r><r><t xml:space=\"preserve\"> it&apos;s</t></r>"
              "</si><si><t>it's &#65;</t></si></sst>");
    EXPECT_EQ(kept->report.replacements_applied, 3u);

    auto cells = patch_xlsx(workbook_package(), xlsx_patch(XlsxScope::CellText, "foo", "Y", ReplaceMode::All, false));
    ASSERT_TRUE(cells);
    EXPECT_EQ(part_text(cells->content, "xl/worksheets/sheet1.xml"),
              "<worksheet><c t=\"inlineStr\"><is><t>Y</t></is></c></worksheet>");
    // Cell text covers the shared strings and the worksheet, hence two parts.
    EXPECT_EQ(cells->report.parts_scanned, 2u);
}

TEST(XlsxPatch, SheetNamesAndTitle) {
    // Mode first applies to each sheet name separately: "Alpha Alpha" becomes "Beta Alpha", and
    // the second sheet is renamed as well.
    XlsxPatch patch = xlsx_patch(XlsxScope::SheetNames, "Alpha", "Beta", ReplaceMode::First, false);
    patch.scoped_replacements.push_back(
        {XlsxScope::MetadataCoreTitle, {"x", "y", ReplaceMode::All, MatchPolicy::Exact, false}});
    // The replacement of "x" has to run before this title is set. In the other order "x" would no
    // longer be there to find, and the explicit title is what remains at the end.
    patch.set_core_title = "Final";
    auto output = patch_xlsx(workbook_package(), patch);
    ASSERT_TRUE(output);
    EXPECT_EQ(part_text(output->content, "xl/workbook.xml"),
              "<workbook><sheets><sheet name=\"Beta Alpha\"/><sheet name=\"Beta\"/></sheets></workbook>");
    EXPECT_EQ(part_text(output->content, "docProps/core.xml"),
              "<cp:coreProperties><dc:title>Final</dc:title></cp:coreProperties>");
}

TEST(XlsxPatch, FailureTextsOfTheScopes) {
    struct Case {
        XlsxScope scope;
        bool keep;
        std::string message;
    };
    // The part list in the message depends on the scope and the mode. Without kept formatting, the
    // wide scopes name fixed patterns, even for comment parts this workbook does not have, while
    // the metadata scope names the real parts. With kept formatting, the two scopes tried here
    // give an empty list.
    const Case cases[] = {
        {XlsxScope::SheetNames, false, "text not found in xl/workbook.xml: zz"},
        {XlsxScope::SharedStrings, false, "text not found in xl/sharedStrings.xml: zz"},
        {XlsxScope::InlineStrings, false, "text not found in xl/worksheets/sheet1.xml: zz"},
        {XlsxScope::CellText, false, "text not found in xl/sharedStrings.xml,xl/worksheets/*.xml: zz"},
        {XlsxScope::AllText, false,
         "text not found in xl/sharedStrings.xml,xl/worksheets/*.xml,xl/comments*.xml,xl/threadedComments/*.xml,"
         "xl/persons/*.xml,docProps/*.xml: zz"},
        {XlsxScope::AllText, true, "text not found in : zz"},
        {XlsxScope::Comments, true, "text not found in : zz"},
        {XlsxScope::MetadataAll, false, "text not found in docProps/app.xml,docProps/core.xml: zz"},
    };
    for (const Case& c : cases) {
        auto output = patch_xlsx(workbook_package(), xlsx_patch(c.scope, "zz", "q", ReplaceMode::All, c.keep));
        ASSERT_FALSE(output);
        EXPECT_EQ(fmt_patch_error(output.error()), c.message);
    }
    // all_text succeeds through the properties alone; other passes' failures are dropped.
    auto app_only = patch_xlsx(workbook_package(), xlsx_patch(XlsxScope::AllText, "Acme", "Co", ReplaceMode::All, false));
    ASSERT_TRUE(app_only);
    EXPECT_EQ(part_text(app_only->content, "docProps/app.xml"), "<Properties><Company>Co foo</Company></Properties>");
}

TEST(DocxPatch, BodyTitleIsRawAndScopesFallBack) {
    ByteBuffer package = package_of(
        {{"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>Title here</w:t></w:r></w:p></w:body></w:document>"},
         {"docProps/core.xml", "<cp:coreProperties></cp:coreProperties>"}});
    DocxPatch patch;
    // The match is only a piece of the run, so " here" stays behind it, and the ampersand is
    // escaped when the part is written.
    patch.replace_body_title = TextReplace{"Title", "A&B", ReplaceMode::All, MatchPolicy::Exact, true};
    auto output = patch_docx(package, patch);
    ASSERT_TRUE(output);
    EXPECT_EQ(part_text(output->content, "word/document.xml"),
              "<w:document><w:body><w:p><w:r><w:t>A&amp;B here</w:t></w:r></w:p></w:body></w:document>");
    DocxPatch metadata;
    metadata.scoped_replacements.push_back(
        {DocxScope::MetadataCoreTitle, {"x", "y", ReplaceMode::All, MatchPolicy::Exact, true}});
    // On an empty package the error reports the missing part and not a text that was not found.
    EXPECT_EQ(fmt_patch_error(patch_docx(package_of({}), metadata).error()), "missing part: docProps/core.xml");
}

}  // namespace
}  // namespace quorvane::patch

namespace quorvane::patch {
namespace {

TEST(CommentPatch, PresentationAndThreadedCommentsKeepTheirMarkup) {
    ByteBuffer deck = package_of(
        {{"ppt/comments/comment1.xml",
          "<p:cmLst><p:cm authorId=\"0\"><p:pos x=\"1\" y=\"2\"/><p:text>Check &amp; fix</p:text></p:cm></p:cmLst>"},
         {"ppt/commentAuthors.xml", "<p:cmAuthorLst><p:cmAuthor name=\"Check Bot\"/></p:cmAuthorLst>"}});
    PptxPatch patch;
    // The search text has a plain ampersand while the part holds "&amp;", so the match is made on
    // decoded text. The position element and the author attribute must come through unchanged.
    patch.scoped_replacements.push_back(
        {PptxScope::Comments, {"Check & fix", "Done", ReplaceMode::All, MatchPolicy::Exact, true}});
    auto output = patch_pptx(deck, patch);
    ASSERT_TRUE(output);
    EXPECT_EQ(part_text(output->content, "ppt/comments/comment1.xml"),
              "<p:cmLst><p:cm authorId=\"0\"><p:pos x=\"1\" y=\"2\"/><p:text>Done</p:text></p:cm></p:cmLst>");
    // all_text reaches the author list raw, but never the attribute name.
    PptxPatch authors;
    authors.scoped_replacements.push_back(
        {PptxScope::AllText, {"name", "x", ReplaceMode::All, MatchPolicy::Exact, true}});
    // Both parts are listed in sorted order, the author list first, because an upper-case A is
    // lower than the s in "comments".
    EXPECT_EQ(fmt_patch_error(patch_pptx(deck, authors).error()),
              "text not found in ppt/commentAuthors.xml,ppt/comments/comment1.xml: name");

    // The threaded comment holds its words directly in the text element, the classic one in a t
    // element inside it. One scope has to reach both forms, which gives the count of two below.
    ByteBuffer book = package_of(
        {{"xl/threadedComments/threadedComment1.xml",
          "<ThreadedComments><threadedComment ref=\"A1\" id=\"{1}\"><text>needs review</text></threadedComment>"
          "</ThreadedComments>"},
         {"xl/comments1.xml", "<comments><commentList><comment ref=\"A1\"><text><t>needs review</t></text></comment>"
                              "</commentList></comments>"}});
    auto reviewed = patch_xlsx(book, xlsx_patch(XlsxScope::Comments, "review", "a look", ReplaceMode::All, true));
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(part_text(reviewed->content, "xl/threadedComments/threadedComment1.xml"),
              "<ThreadedComments><threadedComment ref=\"A1\" id=\"{1}\"><text>needs a look</text></threadedComment>"
              "</ThreadedComments>");
    EXPECT_EQ(part_text(reviewed->content, "xl/comments1.xml"),
              "<comments><commentList><comment ref=\"A1\"><text><t>needs a look</t></text></comment></commentList>"
              "</comments>");
    EXPECT_EQ(reviewed->report.replacements_applied, 2u);
}

}  // namespace
}  // namespace quorvane::patch

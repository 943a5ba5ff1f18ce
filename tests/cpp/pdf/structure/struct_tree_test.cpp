/*
 * Builds small tagged PDFs in memory and checks the tree that the structure reader makes of them.
 * Most tests hand read_tagged the raw bodies of the structure objects; it writes the document,
 * loads it and returns the tree, and the test then looks at nodes, tables and the roles by page
 * and MCID. The object numbers in the test strings are written by hand, so they hold only while
 * the page tree takes numbers 1 to 4.
 */
#include "structure/struct_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// Two pages (objects 2 and 3) and the catalog (object 4); `objects` follow
// from number 5, and the structure tree root is the body given last.
StructTree read_tagged(const std::vector<std::string>& objects, const std::string& root_body) {
    PdfBuilder pdf;
    // This must come before the other additions, since it takes the numbers that the references in
    // the tests count from.
    const int catalog = pdf.add_page_tree({PdfBuilder::page(0), PdfBuilder::page(0)});
    for (const auto& body : objects) pdf.add(body);
    const int root = pdf.add(root_body);
    // The catalog is filled in last because it has to name the root, whose number is known only
    // once every other object is added.
    pdf.set(catalog, "<< /Type /Catalog /Pages 1 0 R /StructTreeRoot " + ref(root) + " >>");
    auto document = Document::load(pdf.build());
    EXPECT_TRUE(document.has_value());
    return read_struct_tree(*document);
}

// These are object numbers with their generation, not page positions: the first page is object 2.
const PageObjectId kPage1{2, 0};
const PageObjectId kPage2{3, 0};

TEST(StructTree, SingleDocumentElementIsTheOneTopLevelNode) {
    const auto tree = read_tagged({}, "<< /Type /StructTreeRoot /K << /S /Document /K [] >> >>");
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].role, StructRole::Document);
    EXPECT_TRUE(tree.mcid_roles.empty());
}

TEST(StructTree, RoleMapChainsEndInAStandardRoleOrACustomName) {
    const StructRoleNames to_h1{{"Heading1", "H1"}};
    // The chain runs Heading1, A, B and back to A, so no standard role is ever reached and the
    // name asked for is kept. A chain that ends in an unknown name gives that last name instead,
    // as with Title.
    const StructRoleNames looping{{"Heading1", "A"}, {"A", "B"}, {"B", "A"}};
    const StructRoleNames to_unknown{{"Heading1", "Title"}};
    const struct {
        const StructRoleNames* map;
        StructRole role;
        const char* custom;
    } cases[] = {
        {&to_h1, StructRole::H1, ""},
        {&looping, StructRole::Custom, "Heading1"},
        {&to_unknown, StructRole::Custom, "Title"},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_struct_role("Heading1", *c.map);
        EXPECT_EQ(resolved.role, c.role);
        EXPECT_EQ(resolved.custom_role, c.custom);
    }
    EXPECT_EQ(resolve_struct_role("Heading1", {}).custom_role, "Heading1");
    EXPECT_EQ(resolve_struct_role("h1", {}).role, StructRole::Custom);  // case matters
}

TEST(StructTree, RoleMapIsReadFromTheRoot) {
    // The entry for Bad maps to a string, not a name, so it counts as no mapping.
    const auto tree = read_tagged(
        {}, "<< /RoleMap << /Heading1 /H1 /Bad (H2) >> /K [<< /S /Heading1 >> << /S /Bad >>] >>");
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_EQ(tree.nodes[0].role, StructRole::H1);
    EXPECT_EQ(tree.nodes[1].custom_role, "Bad");
}

TEST(StructTree, ElementsWithoutANameTypeAreDroppedWithTheirChildren) {
    // The first two kids each hold a valid P, which would show up as a further node if children of
    // a dropped element moved up.
    const auto tree = read_tagged(
        {}, "<< /K [<< /K << /S /P >> >> << /S (P) /K << /S /P >> >> << /Type /OBJR /Obj 2 0 R >> << /S /Sect >>] >>");
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].role, StructRole::Sect);
}

TEST(StructTree, SixtyFourLevelsAreRead) {
    // 70 nested Div elements, each by reference to the next.
    std::vector<std::string> objects;
    for (int level = 0; level < 70; ++level) {
        // Level 0 is object 5, so the child of a level is object 6 + level; level 69, object 74,
        // ends the chain.
        objects.push_back(level + 1 < 70 ? "<< /S /Div /K " + ref(6 + level) + " >>" : "<< /S /Div >>");
    }
    const auto tree = read_tagged(objects, "<< /K 5 0 R >>");
    int depth = 0;
    for (const StructNode* node = &tree.nodes.at(0);; node = &node->children[0]) {
        ++depth;
        if (node->children.empty()) break;
    }
    // Objects 5 to 68 are read and the six below them are cut off, while the levels above the cut
    // stay.
    EXPECT_EQ(depth, 64);
}

TEST(StructTree, AChildListedTwiceAtEveryLevelIsReadOnce) {
    // Without a visited set this tree has 2^64 paths.
    std::vector<std::string> objects;
    for (int level = 0; level < 64; ++level) {
        const std::string child = ref(6 + level);
        objects.push_back(level + 1 < 64 ? "<< /S /Div /K [" + child + " " + child + " 1 ] /Pg 2 0 R >>"
                                         : "<< /S /P /K 7 /Pg 2 0 R >>");
    }
    const auto tree = read_tagged(objects, "<< /K [5 0 R 5 0 R] >>");
    ASSERT_EQ(tree.nodes.size(), 1u);
    std::size_t nodes = 0;
    for (const StructNode* node = &tree.nodes[0];; node = &node->children[0]) {
        ++nodes;
        EXPECT_LE(node->children.size(), 1u);
        if (node->children.empty()) break;
    }
    EXPECT_EQ(nodes, 64u);
    EXPECT_EQ(tree.mcid_roles.at(1).at(7), StructRole::P);
    // Every Div on the way down claims MCID 1 of the same page, so the shared entry is Div
    // whichever of them sets it.
    EXPECT_EQ(tree.mcid_roles.at(1).at(1), StructRole::Div);
}

TEST(StructTree, MarkedContentTakesTheNearestPage) {
    // MCID 4 names its own page over that of its Sect, 5 takes the page of the Sect, and 6 takes
    // it through a Span that has none. The string and the fractional MCID are skipped.
    const auto tree = read_tagged(
        {}, "<< /K [<< /S /P /Pg 3 0 R /K 3 >>"
            " << /S /Sect /Pg 2 0 R /K [<< /Type /MCR /MCID 4 /Pg 3 0 R >> << /Type /MCR /MCID 5 >>"
            " << /S /Span /K [6 (x) << /Type /MCR /MCID 2.5 >>] >>] >>"
            " << /S /P /K << /Type /MCR /MCID 8 /Pg 3 0 R >> >>"
            " << /S /P /K 9 >>] >>");
    ASSERT_EQ(tree.nodes.size(), 4u);
    ASSERT_EQ(tree.nodes[0].mcids.size(), 1u);
    EXPECT_EQ(tree.nodes[0].mcids[0].page, kPage2);
    // The outer keys are page numbers counted from 1, so object 3 appears here as 2.
    const McidRoleMap expected{
        {1, {{5, StructRole::Sect}, {6, StructRole::Span}}},
        {2, {{3, StructRole::P}, {4, StructRole::Sect}, {8, StructRole::P}}},
    };
    EXPECT_EQ(tree.mcid_roles, expected);  // MCID 9 has no page
    EXPECT_EQ(tree.nodes[1].children[0].mcids[0].page, kPage1);
}

TEST(StructTree, AChildOverridesItsParentForTheSameMcid) {
    // The page is given on the root alone and reaches both elements from there.
    const auto tree = read_tagged({}, "<< /Pg 2 0 R /K << /S /P /K [5 << /S /Span /K 5 >>] >> >>");
    EXPECT_EQ(tree.mcid_roles.at(1).at(5), StructRole::Span);
}

TEST(StructTree, TablesWithTwoRowsAreCollected) {
    const auto tree = read_tagged(
        {}, "<< /Pg 2 0 R /K << /S /Document /K [<< /S /Table /K [<< /S /TR /K [<< /S /TH /K 1 >>] >>"
            " << /S /TR /K [<< /S /TD /K 2 >>] >>] >> << /S /Table /K << /S /TR /K << /S /TD >> >> >>] >> >>");
    // The second table has a single row and is left out.
    ASSERT_EQ(tree.tables.size(), 1u);
    ASSERT_EQ(tree.tables[0].rows.size(), 2u);
    EXPECT_TRUE(tree.tables[0].rows[0][0].is_header);
    // The MCID comes first and the page second: MCID 2 on page 1.
    EXPECT_EQ(tree.tables[0].rows[1][0].mcids, (std::vector<CellMcid>{{2, 1}}));
}

TEST(StructTree, TextsAreDirectStringsDecodedAsTextStrings) {
    const auto tree = read_tagged(
        {"(by reference)"}, "<< /K << /S /Figure /Alt <FEFF00480069> /ActualText 5 0 R /Lang (en-GB) >> >>");
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].alt, "Hi");
    EXPECT_FALSE(tree.nodes[0].actual_text.has_value());
    EXPECT_EQ(tree.nodes[0].lang, "en-GB");
}

TEST(StructTree, DocumentsWithoutAUsableRootGiveNothing) {
    for (const char* root : {"<< >>", "<< /K [1 0 R] >>", "<< /K (text) >>"}) {
        const auto tree = read_tagged({}, root);
        EXPECT_TRUE(tree.nodes.empty()) << root;
    }
}

}  // namespace
}  // namespace folioscope

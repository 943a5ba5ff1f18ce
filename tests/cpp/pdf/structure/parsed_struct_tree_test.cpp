// The structure walk reads its objects with the strict parser where it can
// and through the library where the parser declines; either way the tree
// must be the one the library alone gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corpus_dir.hpp"
#include "reader/parsed_object_reader.hpp"
#include "structure/struct_tree.hpp"
#include "pdf_support/encrypt.hpp"
#include "pdf_support/object_stream_pdf.hpp"

namespace folioscope {
namespace {

std::string describe_page(const std::optional<PageObjectId>& page) {
    return page ? std::to_string(page->number) + "." + std::to_string(page->generation) : "-";
}

std::string describe_node(const StructNode& node, int depth = 0) {
    std::string out(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::to_string(static_cast<int>(node.role)) + " " + node.custom_role;
    out += " alt=" + node.alt.value_or("<none>") + " actual=" + node.actual_text.value_or("<none>") +
           " lang=" + node.lang.value_or("<none>") + " mcids=";
    for (const auto& ref : node.mcids) out += std::to_string(ref.mcid) + "@" + describe_page(ref.page) + ",";
    out += "\n";
    for (const auto& child : node.children) out += describe_node(child, depth + 1);
    return out;
}

std::string describe_tree(const StructTree& tree) {
    std::string out;
    for (const auto& node : tree.nodes) out += describe_node(node);
    // The role map, in a fixed order.
    std::map<std::uint32_t, std::map<std::int64_t, int>> roles;
    for (const auto& [page, mcids] : tree.mcid_roles) {
        for (const auto& [mcid, role] : mcids) roles[page][mcid] = static_cast<int>(role);
    }
    for (const auto& [page, mcids] : roles) {
        for (const auto& [mcid, role] : mcids) out += "role " + std::to_string(page) + ":" + std::to_string(mcid) + "=" + std::to_string(role) + "\n";
    }
    for (const auto& table : tree.tables) {
        out += "table";
        for (const auto& row : table.rows) {
            out += " |";
            for (const auto& cell : row) {
                out += cell.is_header ? " H" : " D";
                for (const auto& mcid : cell.mcids) out += std::to_string(mcid.page) + ":" + std::to_string(mcid.mcid) + ",";
            }
        }
        out += "\n";
    }
    return out;
}

// Both readings of one document, which must agree; gives the tree.
std::string tree_read_both_ways(const Document& document, const std::string& label) {
    const std::string parsed = describe_tree(read_struct_tree(document));
    const std::string library = describe_tree(read_struct_tree(document, StructObjectReading::LibraryOnly));
    EXPECT_EQ(parsed, library) << label;
    return parsed;
}

// A one-page document whose structure tree sits in an object stream, with
// what the parser declines mixed in: an element with a repeated key (left
// out on request: the qpdf tool will not encrypt a file it warns about), a
// kid that is an integer object, an Alt by reference, a missing object, an
// element listed twice.
testing::ObjectStreamPdf tagged_spec(bool repeated_key = true) {
    testing::ObjectStreamPdf spec;
    spec.body = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "7",
    };
    spec.members = {
        "<< /Type /StructTreeRoot /RoleMap << /Heading /H1 >> /K [6 0 R 7 0 R 6 0 R 99 0 R 9 0 R] >>",
        "<< /S /Heading /Pg 3 0 R /K [0 << /Type /MCR /MCID 1 /Pg 3 0 R >> 8 0 R] /Alt 10 0 R "
        "/ActualText <FEFF00480069> >>",
        repeated_key ? "<< /S /P /S /H2 /K 4 0 R /Lang (en) >>" : "<< /S /H2 /K 4 0 R /Lang (en) >>",
        "<< /S /Table /K [<< /S /TR /K [<< /S /TD /K 2 >> << /S /TH /K [3 4] >>] >> "
        "<< /S /TR /K [<< /S /TD /K 6 >> << /S /TD /K 7 >>] >>] >>",
        "<< /Type /MCR /MCID 5 /Pg 3 0 R >>",
        "(alt)",
    };
    return spec;
}

TEST(ParsedStructTree, MixedReadingsGiveTheLibrarysTree) {
    auto document = Document::load(testing::build_object_stream_pdf(tagged_spec()));
    ASSERT_TRUE(document);
    const std::string tree = tree_read_both_ways(*document, "fixture");
    const std::string expected =
        std::to_string(static_cast<int>(StructRole::H1)) + "  alt=<none> actual=Hi lang=<none> mcids=0@3.0,1@3.0,\n" +
        "  " + std::to_string(static_cast<int>(StructRole::Table)) + "  alt=<none> actual=<none> lang=<none> mcids=\n";
    EXPECT_EQ(tree.substr(0, expected.size()), expected);
    EXPECT_NE(tree.find("lang=en mcids=7@-,"), std::string::npos) << tree;
    EXPECT_NE(tree.find("mcids=5@3.0,"), std::string::npos) << tree;
    EXPECT_NE(tree.find("table | D1:2, H1:3,1:4,"), std::string::npos) << tree;
}

TEST(ParsedStructTree, EncryptedFilesGiveTheLibrarysTree) {
    const auto encrypted = testing::encrypt_with_qpdf(testing::build_object_stream_pdf(tagged_spec(false)), "");
    if (!encrypted) GTEST_SKIP() << "the qpdf tool is not available";
    auto document = Document::load(*encrypted);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->is_encrypted());
    EXPECT_NE(tree_read_both_ways(*document, "encrypted").find("actual=Hi"), std::string::npos);
    // The object stream's members are parsed (the stream is decrypted as a
    // whole); the body's objects, whose strings are encrypted one by one, not.
    ParsedObjectReader reader(*document);
    std::size_t members = 0;
    for (const XrefLocation& location : document->xref_locations()) {
        const bool parsed = reader.read(location.id) != nullptr;
        if (location.kind == XrefLocation::Kind::InFile) {
            EXPECT_FALSE(parsed) << location.id.number;
        }
        members += parsed ? 1 : 0;
    }
    EXPECT_GE(members, 4u);
}

// Elements whose /Pg names no page: a member that is null alone (read as
// absent, so the element keeps its parent's page), a missing object, and an
// object that exists.
TEST(ParsedStructTree, PageReferencesToNullMembersReadAsAbsent) {
    testing::ObjectStreamPdf spec;
    spec.body = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    spec.members = {
        "<< /Type /StructTreeRoot /K [5 0 R] >>",
        "<< /S /Sect /Pg 3 0 R /K [6 0 R 7 0 R 8 0 R] >>",
        "<< /S /P /Pg 9 0 R /K 1 >>",
        "<< /S /P /Pg 99 0 R /K 2 >>",
        "<< /S /P /Pg 10 0 R /K 3 >>",
        " null ",
        "<< /Type /Font >>",
    };
    auto document = Document::load(testing::build_object_stream_pdf(spec));
    ASSERT_TRUE(document);
    const std::string tree = tree_read_both_ways(*document, "null pages");
    EXPECT_NE(tree.find("mcids=1@3.0,"), std::string::npos) << tree;
    EXPECT_NE(tree.find("mcids=2@3.0,"), std::string::npos) << tree;
    EXPECT_NE(tree.find("mcids=3@10.0,"), std::string::npos) << tree;
}

// What the parser tells of an object's existence without the library: a
// member it reads exists, a member that is null alone does not, and
// anything else is left to the library.
TEST(ParsedObjectReaderExists, TellsOnlyWhatTheBytesSettle) {
    struct Case {
        std::string member;
        std::optional<bool> exists;
    };
    const std::vector<Case> cases = {
        {"<< /A 1 >>", true}, {"[1 2]", true}, {"null", false}, {"\n\tnull\r\n", false},
        {"7", std::nullopt},  {"null % note", std::nullopt}, {"nullx", std::nullopt}, {"(text)", std::nullopt},
    };
    testing::ObjectStreamPdf spec;
    spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const Case& c : cases) spec.members.push_back(c.member);
    auto document = Document::load(testing::build_object_stream_pdf(spec));
    ASSERT_TRUE(document);
    ParsedObjectReader reader(*document);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ObjectId id{static_cast<std::uint32_t>(3 + i), 0};
        EXPECT_EQ(reader.exists(id), cases[i].exists) << cases[i].member;
    }
    EXPECT_EQ(reader.exists(ObjectId{500, 0}), std::nullopt);
}

TEST(ParsedStructTree, CorpusTreesAreTheLibrarysTrees) {
    QV_REQUIRE_CORPUS();
    std::size_t tagged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(quorvane::testing::corpus_dir() / "pdf")) {
        if (entry.path().extension() != ".pdf") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        auto document = Document::load(std::string(std::istreambuf_iterator<char>(in), {}));
        if (!document) continue;
        if (!tree_read_both_ways(*document, entry.path().filename().string()).empty()) ++tagged;
    }
    EXPECT_GE(tagged, 5u);
}

}  // namespace
}  // namespace folioscope

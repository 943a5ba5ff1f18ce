#include "reader/object_parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/limits.hpp"
#include "corpus_dir.hpp"
#include "reader/parsed_object_reader.hpp"
#include "pdf_support/describe_object.hpp"
#include "pdf_support/object_stream_pdf.hpp"
#include "pdf_support/pdf_builder.hpp"

namespace folioscope {
namespace {

using testing::describe;
using testing::hex_bytes;

std::optional<std::string> parsed(std::string_view text) {
    auto object = parse_stream_member(text, 0);
    if (!object) return std::nullopt;
    return describe(*object);
}

std::string name(std::string_view bytes) { return "/" + hex_bytes(bytes); }
std::string string(std::string_view bytes) { return "(" + hex_bytes(bytes) + ")"; }

TEST(ObjectParser, ReadsEachKindOfValue) {
    const struct {
        std::string_view text;
        std::string expected;
    } cases[] = {
        {"[]", "[ ]"},
        {"<<>>", "<< >>"},
        {"[true false null]", "[ true false null ]"},
        {"[1 -2 +3 007 -0]", "[ 1 -2 3 7 0 ]"},
        {"[4.5 .5 -.0 5. +1.25]", "[ real 4.5 real 0.5 real -0 real 5 real 1.25 ]"},
        // References against plain integers.
        {"[1 0 R]", "[ R(1,0) ]"},
        {"[1 0 R 7]", "[ R(1,0) 7 ]"},
        {"[1 2 3 R]", "[ 1 R(2,3) ]"},
        {"[1 0]", "[ 1 0 ]"},
        {"[1 0 R/N]", "[ R(1,0) " + std::string("/4e") + " ]"},
        {"[1\n0\rR]", "[ R(1,0) ]"},
        // Names: escapes decoded, the empty name, delimiters end them.
        {"[/A#20B /#41 / /x/y]", "[ " + name("A B") + " " + name("A") + " " + name("") + " " + name("x") + " " +
                                     name("y") + " ]"},
        // Literal strings: nested parentheses, escapes, line ends.
        {"[(a(b)c)]", "[ " + string("a(b)c") + " ]"},
        {"[(\\n\\r\\t\\b\\f\\(\\)\\\\)]", "[ " + string("\n\r\t\b\f()\\") + " ]"},
        {"[(\\053\\0x\\1234)]", "[ " + string(std::string("+\0x" "S4", 5)) + " ]"},
        {"[(a\\\nb\\\r\nc\\\rd)]", "[ " + string("abcd") + " ]"},
        {"[(a\r\nb\rc\nd)]", "[ " + string("a\nb\nc\nd") + " ]"},
        {"[()]", "[ " + string("") + " ]"},
        // Hex strings: whitespace between digits, an odd last digit.
        {"[<41 42 4> <> <6a6B>]", "[ " + string("AB@") + " " + string("") + " " + string("jk") + " ]"},
        {"<< /K [<< /MCID 0 >> 5 0 R] /S /P /Pg 3 0 R /Alt (x) >>",
         "<< /" + hex_bytes("Alt") + " " + string("x") + " /" + hex_bytes("K") + " [ << /" + hex_bytes("MCID") +
             " 0 >> R(5,0) ] /" + hex_bytes("Pg") + " R(3,0) /" + hex_bytes("S") + " " + name("P") + " >>"},
        {"<</A/B/C[]/D<<>>>>", "<< /" + hex_bytes("A") + " " + name("B") + " /" + hex_bytes("C") + " [ ] /" +
                                    hex_bytes("D") + " << >> >>"},
        // A null value stays in the dictionary (and reads as absent).
        {"<< /A null >>", "<< >>"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

TEST(ObjectParser, RefusesWhatItIsNotSureOf) {
    const std::string_view cases[] = {
        // Only containers stand alone: a number may begin a reference.
        "5", "(x)", "/N", "null",
        // Unknown tokens, comments, stray delimiters.
        "[foo]", "[1 % note\n]", "[{}]", "[)]", "[>]", "[1 R]", "[R]", "[1 0 obj]",
        // References out of range.
        "[0 0 R]", "[1 70000 R]", "[-1 0 R]", "[3000000000 0 R]",
        // Numbers.
        "[1.2.3]", "[+]", "[-]", "[.]", "[12abc]", "[1234567890123456789]", "[--1]",
        // Names: bad escapes, bytes outside printable ASCII.
        "[/A#2]", "[/A#00]", "[/A#G1]", "[/A\x80]", "[/A\x0b]",
        // Strings: unknown escapes, octal past a byte, unterminated.
        "[(\\q)]", "[(\\400)]", "[(abc]", "[(a(b)]", "[<4G>]", "[<41]",
        // Containers: keys that are not names, missing values, unbalanced.
        "<< /A >>", "<< 1 2 >>", "<< (A) 1 >>", "[1 2", "<< /A [1 2 >>", "<< /A 1 >", "<< /A (x) ", "[1 2>>",
        // A key given twice, also after its escapes are decoded.
        "<< /A 1 /A 2 >>", "<< /A 1 /#41 2 >>",
        "<< /k1 1 /k2 2 /k3 3 /k4 4 /k5 5 /k6 6 /k7 7 /k8 8 /k9 9 /k10 10 /k11 11 /k12 12 /k13 13 /k14 14 "
        "/k15 15 /k16 16 /k17 17 /k5 18 >>",
        // Truncated at every kind of value.
        "", "[", "<<", "<< /A", "[(", "[<", "[/",
    };
    for (std::string_view text : cases) EXPECT_EQ(parsed(text), std::nullopt) << text;
}

TEST(ObjectParser, NestingIsBoundedWithoutRecursingPastTheLimit) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parsed(nested(32)));
    EXPECT_FALSE(parsed(nested(33)));
    EXPECT_FALSE(parsed(nested(100000)));  // fails at the limit, not at the bottom
    std::string dictionaries;
    for (int i = 0; i < 40; ++i) dictionaries += "<< /A ";
    dictionaries += "1";
    for (int i = 0; i < 40; ++i) dictionaries += " >>";
    EXPECT_FALSE(parsed(dictionaries));
}

TEST(ObjectParser, ValueCountIsBounded) {
    auto array_of = [](std::size_t items) {
        std::string text = "[";
        for (std::size_t i = 0; i < items; ++i) text += "0 ";
        return text + "]";
    };
    // The array itself is one value.
    EXPECT_TRUE(parse_stream_member(array_of(quorvane::limits::pdf_parsed_object_values - 1), 0));
    EXPECT_FALSE(parse_stream_member(array_of(quorvane::limits::pdf_parsed_object_values), 0));
}

TEST(ObjectParser, ManyKeysAreCheckedForRepeatsInOneSort) {
    std::string unique = "<<";
    std::string repeated = "<<";
    for (int i = 0; i < 5000; ++i) {
        unique += " /k" + std::to_string(i) + " " + std::to_string(i);
        repeated += " /k" + std::to_string(i % 4999) + " " + std::to_string(i);
    }
    EXPECT_TRUE(parse_stream_member(unique + " >>", 0));
    EXPECT_FALSE(parse_stream_member(repeated + " >>", 0));
}

TEST(ObjectParser, IndirectObjectsNeedTheirHeaderAndEndobj) {
    const ObjectId five{5, 0};
    const struct {
        std::string_view text;
        ObjectId id;
        bool parses;
    } cases[] = {
        {"5 0 obj << /A 1 >> endobj", five, true},
        {"5 0 obj<</A 1>>endobj", five, true},
        {"5 0 obj\r\n[1 2]\r\nendobj", five, true},
        {"5 0 obj << /A 1 >> endobj", {5, 1}, false},
        {"5 0 obj << /A 1 >> endobj", {6, 0}, false},
        {" 5 0 obj << /A 1 >> endobj", five, false},  // the offset must point at the number
        {"5 0 obj << /Length 0 >> stream\n\nendstream endobj", five, false},
        {"5 0 obj << /A 1 >>", five, false},
        {"5 0 obj << /A 1 >> 6 0 obj", five, false},
        {"5 0 obj 7 endobj", five, false},
        {"5 0 ob << >> endobj", five, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_indirect_object(c.text, 0, c.id).has_value(), c.parses) << c.text;
    }
}

TEST(ObjectParser, ObjectStreamHeadersGiveOffsetsFromTheDataStart) {
    const std::string data = "11 0 12 6 11 9 \n[1]   [2][3]";  // First = 16
    const auto offsets = parse_object_stream_header(data, 3, 16);
    ASSERT_TRUE(offsets);
    ASSERT_TRUE(offsets->at(12));
    EXPECT_EQ(offsets->at(12)->start, 22u);
    EXPECT_EQ(offsets->at(12)->end, 25u);  // where the next member starts
    EXPECT_FALSE(offsets->at(11));  // listed twice: left to the library
    EXPECT_EQ(parse_object_stream_header(data, 2, 16)->at(12)->end, data.size());
    EXPECT_FALSE(parse_object_stream_header(data, 3, 40));          // First past the data
    EXPECT_FALSE(parse_object_stream_header("11 0 12 99\n[1]", 2, 11));  // offset past the data
    EXPECT_FALSE(parse_object_stream_header("11 3 12 3\n[1][2]", 2, 10));  // offsets must rise
    EXPECT_FALSE(parse_object_stream_header("11 3 12 0\n[1][2]", 2, 10));
    EXPECT_FALSE(parse_object_stream_header("11 0 x 3\n[1]", 2, 9));
    EXPECT_FALSE(parse_object_stream_header("0 0\n[1]", 1, 4));
    EXPECT_FALSE(parse_object_stream_header("11 0\n[1]", 1000000, 5));  // more pairs than bytes
}

// The tricky values both as object-stream members and as objects of the
// file body, each read by the parser and through the library, which must agree.
const std::vector<std::string> kTrickyBodies = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [] /Count 0 >>",
    "[(a\r\nb\rc) (\\053\\0x) (a\\\r\nb) (x(y)z) <41 42 4> <>]",
    "[/A#20B /#41 / 1 0 R 1 2 3 R 4.5 .5 -.0 5. +3 -0]",
    "<< /A null /B [null] /C << /D (e) >> /F true /G false >>",
    "<< /K [<< /Type /MCR /MCID 3 /Pg 1 0 R >> 2 0 R 7] /S /P /Alt <FEFF0041> >>",
    "<< /Missing 99 0 R /Present 1 0 R >>",
};

void expect_library_agrees(const Document& document, ObjectId id, bool expect_parsed) {
    ParsedObjectReader reader(document);
    const auto object = document.object(id);
    ASSERT_TRUE(object) << id.number;
    const auto parsed_object = reader.read(id);
    ASSERT_EQ(parsed_object != nullptr, expect_parsed) << id.number;
    if (parsed_object) {
        EXPECT_EQ(describe(*parsed_object, 0, &document), describe(*object)) << id.number;
    }
}

TEST(ParsedObjectReader, TrickyValuesReadAsTheLibraryReadsThem) {
    testing::PdfBuilder body;
    for (const auto& text : kTrickyBodies) body.add(text);
    body.set_root(1);
    auto plain = Document::load(body.build());
    ASSERT_TRUE(plain);

    testing::ObjectStreamPdf spec;
    spec.body = {kTrickyBodies[0], kTrickyBodies[1]};
    spec.members.assign(kTrickyBodies.begin() + 2, kTrickyBodies.end());
    auto packed = Document::load(testing::build_object_stream_pdf(spec));
    ASSERT_TRUE(packed);

    for (std::uint32_t number = 1; number <= kTrickyBodies.size(); ++number) {
        expect_library_agrees(*plain, {number, 0}, true);
        expect_library_agrees(*packed, {number, 0}, true);
    }
}

TEST(ParsedObjectReader, RepeatedKeysAreLeftToTheLibrary) {
    testing::ObjectStreamPdf spec;
    spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    spec.members = {"<< /S /P /S /H1 >>"};
    auto document = Document::load(testing::build_object_stream_pdf(spec));
    ASSERT_TRUE(document);
    // What the library keeps of the two is its own choice; the parser
    // declines, so the value read is always the library's.
    expect_library_agrees(*document, {3, 0}, false);
    EXPECT_TRUE(document->object({3, 0})->get("S").is_name());
}

TEST(ParsedObjectReader, DamagedObjectStreamHeadersAreLeftToTheLibrary) {
    const struct {
        std::string header;
        bool first_parsed;
    } cases[] = {
        {"3 0 3 7 4 14", false},   // object 3 listed twice
        {"3 0 4 9999", false},     // an offset past the data spoils the stream
        {"3 0 4 x", false},        // not a pair of integers
        {"3 12 4 0", false},       // offsets that do not rise
        {"3 0 4 5", false},        // object 3 would run into object 4's bytes
        {"4 0 3 12", true},        // listed in another order: the header says where each is
    };
    for (const auto& c : cases) {
        testing::ObjectStreamPdf spec;
        spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
        spec.members = {"<< /S /P >>", "<< /S /H1 >>"};
        spec.header = c.header;
        auto document = Document::load(testing::build_object_stream_pdf(spec));
        ASSERT_TRUE(document) << c.header;
        if (c.first_parsed) {
            expect_library_agrees(*document, {3, 0}, true);
        } else {
            EXPECT_FALSE(ParsedObjectReader(*document).read({3, 0})) << c.header;
        }
    }
    // The undamaged stream, for contrast, and a generation other than 0.
    testing::ObjectStreamPdf spec;
    spec.body = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    spec.members = {"<< /S /P >>", "<< /S /H1 >>"};
    auto document = Document::load(testing::build_object_stream_pdf(spec));
    ASSERT_TRUE(document);
    ParsedObjectReader reader(*document);
    EXPECT_TRUE(reader.read({3, 0}));
    EXPECT_TRUE(reader.read({4, 0}));
    EXPECT_FALSE(reader.read({4, 1}));
    EXPECT_FALSE(reader.read({99, 0}));
    EXPECT_EQ(reader.kept_bytes(), document->decoded_bytes_total());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every object of several real files that the parser reads, it reads as
// the library does; in the encrypted one it reads members of object streams
// only.
TEST(ParsedObjectReader, CorpusObjectsReadAsTheLibraryReadsThem) {
    QV_REQUIRE_CORPUS();
    const char* files[] = {"tagged-long-65p.pdf", "tagged-word365.pdf", "table-stream-warn-report-16p.pdf",
                           "tagged-structure-tree.pdf", "links-wikipedia-tagged.pdf", "encrypted-tagged-form.pdf",
                           "form-irs-1040-prefilled.pdf"};
    for (const char* file : files) {
        auto document = Document::load(read_file(quorvane::testing::corpus_dir() / "pdf" / file));
        ASSERT_TRUE(document) << file;
        ParsedObjectReader reader(*document);
        std::size_t read_count = 0;
        for (const XrefLocation& location : document->xref_locations()) {
            const auto parsed_object = reader.read(location.id);
            if (!parsed_object) continue;
            ++read_count;
            if (document->is_encrypted()) {
                EXPECT_EQ(location.kind, XrefLocation::Kind::InObjectStream) << file;
            }
            const auto object = document->object(location.id);
            ASSERT_TRUE(object) << file << " " << location.id.number;
            EXPECT_EQ(describe(*parsed_object, 0, &*document), describe(*object)) << file << " " << location.id.number;
        }
        EXPECT_GT(read_count, 0u) << file;
    }
}

}  // namespace
}  // namespace folioscope

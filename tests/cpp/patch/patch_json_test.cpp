/*
 * Feeds JSON texts to four patch parsers and pins down what they accept as well as the exact
 * wording, line and column of what they refuse. A table of cases goes through outcome(), which
 * picks the parser by Doc and flattens success and failure into one string. A second test looks
 * into the parsed records, where object and array forms must fill the same fields and left-out
 * fields must get their defaults. Columns are counted within a line, so adding a character to a
 * case text can shift its expected message.
 */
#include "patch/patch_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::patch {
namespace {

enum class Doc { Docx, Pptx, Xlsx, Request };

// "ok" or the reader's positioned message.
std::string outcome(Doc doc, const std::string& text) {
    // Generic because the parsers return different result types, which share the test for success
    // and error().text().
    auto text_of = [](const auto& result) { return result ? std::string("ok") : result.error().text(); };
    switch (doc) {
        case Doc::Docx: return text_of(parse_docx_patch(text));
        case Doc::Pptx: return text_of(parse_pptx_patch(text));
        case Doc::Xlsx: return text_of(parse_xlsx_patch(text));
        case Doc::Request: return text_of(parse_ooxml_patch_request(text));
    }
    // Reached only if doc holds none of the four listed values.
    return {};
}

struct Case {
    Doc doc;
    // Either an object keyed by field name or an array giving the fields in order. Unknown keys
    // are skipped, even when repeated, but their values must still be valid JSON, so {"x":nul}
    // fails at the brace in column 9. Keys are case-sensitive: "From" counts as unknown, and
    // `from` is then reported as missing.
    std::string text;
    // A scalar of the wrong type is reported one column past its end, or at the end of the text if
    // nothing follows. In {"replace_body_title":{"from":1, the 1 is column 31 and the message says
    // 32, while a bare 7 gives column 1.
    std::string expected;
};

// Null is accepted for optional fields such as set_core_title, but scoped_replacements, mode and
// update_references must be left out instead. An array may stop once its required elements are
// there, so ["a","b"] is a complete replacement, while ["a"] fails with a length message and not
// with a missing field.
TEST(PatchJson, MessagesAndPositions) {
    // Balanced, so that depth is the sole cause of failure. The brackets start at column 6, behind
    // {"x":, and the error at column 133 comes well before the innermost one. The key x is
    // unknown, so the limit also holds for values that are skipped.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const Case cases[] = {
        // documents
        {Doc::Docx, "", "EOF while parsing a value at line 1 column 0"},
        {Doc::Docx, "  \n ", "EOF while parsing a value at line 2 column 1"},
        {Doc::Docx, "null", "invalid type: null, expected struct DocxPatch at line 1 column 4"},
        {Doc::Xlsx, "\"x\"", "invalid type: string \"x\", expected struct XlsxPatch at line 1 column 3"},
        {Doc::Pptx, "7", "invalid type: integer `7`, expected struct PptxPatch at line 1 column 1"},
        {Doc::Docx, "{} x", "trailing characters at line 1 column 4"},
        {Doc::Docx, "{}\n  \r\n\t", "ok"},
        {Doc::Docx, "[]", "ok"},
        {Doc::Pptx, "[]", "ok"},
        {Doc::Xlsx, "{}", "ok"},
        {Doc::Request, "[]", "ok"},
        {Doc::Request, "[[],null]", "ok"},
        {Doc::Request, "[[],null,1]", "trailing characters at line 1 column 10"},
        {Doc::Request, "{\"core_title\":null}", "ok"},
        // text replacements
        {Doc::Docx, R"({"replace_body_title":{"from":"a"}})", "missing field `to` at line 1 column 34"},
        {Doc::Docx, R"({"replace_body_title":{"to":"b"}})", "missing field `from` at line 1 column 32"},
        {Doc::Docx, R"({"replace_body_title":{}})", "missing field `from` at line 1 column 24"},
        {Doc::Docx, R"({"replace_body_title":{"From":"a","to":"b"}})", "missing field `from` at line 1 column 43"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","from":"b","to":"c"}})",
         "duplicate field `from` at line 1 column 40"},
        {Doc::Docx, R"({"replace_body_title":null,"replace_body_title":null})",
         "duplicate field `replace_body_title` at line 1 column 47"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","note":{"x":[1,[2]]},"note":-1.5e3}})", "ok"},
        {Doc::Docx, R"({"replace_body_title":["a","b","first","whole_word",true]})", "ok"},
        {Doc::Docx, R"({"replace_body_title":["a","b","first","whole_word",true,1]})",
         "trailing characters at line 1 column 58"},
        {Doc::Docx, R"({"replace_body_title":["a","b",]})", "trailing comma at line 1 column 32"},
        {Doc::Docx, R"({"replace_body_title":["a"]})", "invalid length 1, expected struct TextReplace with 5 elements at line 1 column 27"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","mode":"First"}})",
         "unknown variant `First`, expected `first` or `all` at line 1 column 58"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","mode":{"first":null}}})", "ok"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","mode":null}})", "expected value at line 1 column 51"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","mode":{"first":1}}})",
         "invalid type: integer `1`, expected unit at line 1 column 61"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","mode":{}}})", "expected value at line 1 column 52"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","match_policy":"fuzzy"}})",
         "unknown variant `fuzzy`, expected one of `exact`, `case_insensitive`, `whole_word`, "
         "`whole_word_case_insensitive` at line 1 column 66"},
        {Doc::Docx, R"({"replace_body_title":{"from":1,"to":"b"}})",
         "invalid type: integer `1`, expected a string at line 1 column 32"},
        {Doc::Docx, R"({"replace_body_title":{"from":"a","to":"b","preserve_formatting":"yes"}})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 71"},
        // scoped replacements and lists
        {Doc::Docx, R"({"scoped_replacements":[["body",{"from":"a","to":"b"}]]})", "ok"},
        {Doc::Docx, R"({"scoped_replacements":[["body"]]})",
         "invalid length 1, expected struct ScopedDocxReplace with 2 elements at line 1 column 32"},
        {Doc::Docx, R"({"scoped_replacements":[{"scope":"body_text","replace":["a","b"]}]})",
         "unknown variant `body_text`, expected one of `body`, `headers`, `footers`, `comments`, `footnotes`, "
         "`endnotes`, `metadata_core_title`, `metadata_core`, `metadata_app`, `metadata_custom`, "
         "`metadata_all`, `all_text` at line 1 column 44"},
        {Doc::Docx, R"({"scoped_replacements":null})", "invalid type: null, expected a sequence at line 1 column 28"},
        {Doc::Docx, R"({"scoped_replacements":{}})", "invalid type: map, expected a sequence at line 1 column 24"},
        {Doc::Docx, R"({"set_core_title":null,"replace_body_title":null})", "ok"},
        {Doc::Docx, "{\n\"set_core_title\": 5}", "invalid type: integer `5`, expected a string at line 2 column 20"},
        {Doc::Pptx, R"({"scoped_replacements":[{"scope":"slide_body","replace":{"from":"a","to":"b"}}]})", "ok"},
        {Doc::Xlsx, R"({"rename_sheets":[["Sheet1","Data"]]})", "ok"},
        {Doc::Xlsx, R"({"rename_sheets":[{"from":"a","to":"b","update_references":null}]})",
         "invalid type: null, expected a boolean at line 1 column 64"},
        {Doc::Request, R"({"edits":[["word/document.xml","a"]]})",
         "invalid length 2, expected struct OoxmlTextEdit with 3 elements at line 1 column 35"},
        {Doc::Request, R"({"edits":[["word/document.xml","a","b"]],"core_title":"T"})", "ok"},
        // syntax
        {Doc::Docx, "{", "EOF while parsing an object at line 1 column 1"},
        {Doc::Docx, R"({"set_core_title" "a"})", "expected `:` at line 1 column 19"},
        {Doc::Docx, R"({"set_core_title":"a" "b"})", "expected `,` or `}` at line 1 column 23"},
        {Doc::Docx, R"({1:2})", "key must be a string at line 1 column 2"},
        {Doc::Docx, R"({"x":nul})", "expected ident at line 1 column 9"},
        {Doc::Docx, R"({"x":"a\q"})", "invalid escape at line 1 column 9"},
        {Doc::Docx, R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {Doc::Docx, "{\"x\":" + deep + "}", "recursion limit exceeded at line 1 column 133"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.doc, c.text), c.expected) << c.text;
    }
}

TEST(PatchJson, ObjectAndArrayFormsGiveTheSameRecords) {
    auto by_key = parse_docx_patch(R"({"replace_body_title":{"from":"a","to":"b"}})");
    // Position 0 is set_core_title, where null means not set, and position 1 is
    // replace_body_title. The inner array stops after `from` and `to`, which leaves the other
    // three fields at their defaults.
    auto by_position = parse_docx_patch(R"([null,["a","b"]])");
    ASSERT_TRUE(by_key && by_position);
    for (const auto* patch : {&*by_key, &*by_position}) {
        ASSERT_TRUE(patch->replace_body_title);
        EXPECT_EQ(patch->replace_body_title->from, "a");
        EXPECT_EQ(patch->replace_body_title->to, "b");
        EXPECT_EQ(patch->replace_body_title->mode, ReplaceMode::All);
        EXPECT_EQ(patch->replace_body_title->match_policy, MatchPolicy::Exact);
        EXPECT_FALSE(patch->replace_body_title->preserve_formatting);
        EXPECT_FALSE(patch->set_core_title);
    }

    auto full = parse_xlsx_patch(
        R"({"set_core_title":"","rename_sheets":[["S","T"],{"to":"V","from":"U","update_references":false}],)"
        R"("scoped_replacements":[["all_text",["x\u00e9\n","y","first","whole_word_case_insensitive",true]]]})");
    ASSERT_TRUE(full);
    // An empty title is a value of its own and must not collapse into "not set".
    EXPECT_EQ(full->set_core_title, std::optional<std::string>(""));
    ASSERT_EQ(full->rename_sheets.size(), 2u);
    // Left out of ["S","T"], so this is the default: true, whereas preserve_formatting defaults to
    // false.
    EXPECT_TRUE(full->rename_sheets[0].update_references);
    EXPECT_EQ(full->rename_sheets[1].from, "U");
    EXPECT_FALSE(full->rename_sheets[1].update_references);
    ASSERT_EQ(full->scoped_replacements.size(), 1u);
    const auto& scoped = full->scoped_replacements[0];
    EXPECT_EQ(scoped.scope, XlsxScope::AllText);
    EXPECT_EQ(scoped.replace.from, "x\xC3\xA9\n");
    EXPECT_EQ(scoped.replace.mode, ReplaceMode::First);
    EXPECT_EQ(scoped.replace.match_policy, MatchPolicy::WholeWordCaseInsensitive);
    EXPECT_TRUE(scoped.replace.preserve_formatting);
}

}  // namespace
}  // namespace quorvane::patch

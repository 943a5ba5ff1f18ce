// Record readers for the patch JSON texts. A record is read from an object by
// key (unknown keys skipped, a repeated known key refused, absent fields
// taking their defaults) or from an array by position.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "patch/patch_json.hpp"
#include "json_reader.hpp"

namespace quorvane::patch {

namespace {

using json::Reader;

// One entry of a record's table. `read` is a plain function pointer, so the lambdas in the tables
// below must capture nothing. When `required` is false, an absent field keeps whatever the record
// was constructed with.
template <class Record>
struct Field {
    std::string_view name;
    bool (*read)(Reader&, Record&);
    bool required;
};

// The order of `fields` is part of the format: read_fields_by_position assigns array elements in
// this order, so moving an entry changes what an array-form record means. The key form depends on
// the order only for which missing field is reported first.
template <class Record, std::size_t N>
struct RecordShape {
    std::string_view expecting;    // "struct TextReplace"
    std::string_view length_text;  // "struct TextReplace with 5 elements"
    std::array<Field<Record>, N> fields;
};

// Runs after the contents, so for a positional record this is where surplus elements are refused:
// a sixth element in a TextReplace array meets the comma here and gives "trailing characters".
bool end_of_list(Reader& r) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a list");
    if (*c == ']') {
        r.eat();
        return true;
    }
    if (*c == ',') {
        r.eat();
        // The comma is eaten first so that the character after it can tell `,]` from a further
        // element.
        auto next = r.peek_after_whitespace();
        return r.fail_at_peek(next && *next == ']' ? "trailing comma" : "trailing characters");
    }
    return r.fail_at_peek("trailing characters");
}

// read_fields_by_key succeeds only once it has seen the closing brace, which it leaves unread for
// this function to eat. The error branches are therefore reached only in the error-discarding call
// that read_bracketed makes after failed contents.
bool end_of_object(Reader& r) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing an object");
    if (*c == '}') {
        r.eat();
        return true;
    }
    return r.fail_at_peek(*c == ',' ? "trailing comma" : "trailing characters");
}

// The closing bracket is read whether the contents were read or not; an error
// met in the contents wins over one met at the bracket.
template <class Contents>
bool read_bracketed(Reader& r, Contents contents, bool (*end)(Reader&)) {
    // When enter() refuses, nothing has been eaten and leave() must not run. Past this point
    // leave() runs whether or not the contents were read, which keeps the two calls paired.
    if (!r.enter()) return false;
    r.eat();
    bool ok = contents();
    r.leave();
    if (ok) return end(r);
    r.run_discarding_errors([&] { end(r); });
    return false;
}

// Absent is not an error in itself: a list simply ends there, while a positional record still has
// to check whether the missing field was required.
enum class Element { Present, Absent, Failed };

// Moves to the next list element: Absent at the closing bracket.
Element next_element(Reader& r, bool& first) {
    // The closing bracket is only peeked at, so end_of_list can eat it, and asking again after the
    // end gives Absent again. In the failing returns the comma operator drops the result of
    // fail_at_peek and yields Failed.
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a list"), Element::Failed;
    if (*c == ']') return Element::Absent;
    if (!first) {
        if (*c != ',') return r.fail_at_peek("expected `,` or `]`"), Element::Failed;
        r.eat();
        c = r.peek_after_whitespace();
    }
    first = false;
    if (!c) return r.fail_at_peek("EOF while parsing a value"), Element::Failed;
    // A bracket directly after the opening one has already returned Absent above, so a bracket
    // seen here can only follow a comma, as in `["a",]`.
    if (*c == ']') return r.fail_at_peek("trailing comma"), Element::Failed;
    return Element::Present;
}

// An array may stop early as long as the remaining fields are optional. For TextReplace,
// `["a","b"]` fills `from` and `to`, and the last three rounds see Absent and move on. `["a"]`
// stops at i = 1, because `to` is required, with "invalid length 1, expected struct TextReplace
// with 5 elements".
template <class Record, std::size_t N>
bool read_fields_by_position(Reader& r, Record& out, const RecordShape<Record, N>& shape) {
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
        Element element = next_element(r, first);
        if (element == Element::Failed) return false;
        if (element == Element::Absent) {
            if (!shape.fields[i].required) continue;
            return r.fail_unpositioned("invalid length " + std::to_string(i) + ", expected " +
                                       std::string(shape.length_text));
        }
        if (!shape.fields[i].read(r, out)) return false;
    }
    return true;
}

// Reads the next object key; false with `done` set at the closing brace.
bool next_key(Reader& r, bool& first, bool& done, std::string& key) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing an object");
    if (*c == '}') {
        // The end of the object counts as success, so the caller has to test `done` before it uses
        // `key`, which still holds the previous key or nothing.
        done = true;
        return true;
    }
    if (!first) {
        if (*c != ',') return r.fail_at_peek("expected `,` or `}`");
        r.eat();
        c = r.peek_after_whitespace();
    }
    first = false;
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    if (*c == '}') return r.fail_at_peek("trailing comma");
    if (*c != '"') return r.fail_at_peek("key must be a string");
    r.eat();
    return r.read_string_body(key);
}

// Keys may come in any order; `seen` records by table index which ones were read, serving both the
// duplicate check and the final check for required fields.
template <class Record, std::size_t N>
bool read_fields_by_key(Reader& r, Record& out, const RecordShape<Record, N>& shape) {
    std::array<bool, N> seen{};
    bool first = true;
    std::string key;
    while (true) {
        bool done = false;
        if (!next_key(r, first, done, key)) return false;
        if (done) break;
        std::size_t index = 0;
        while (index < N && shape.fields[index].name != key) ++index;
        // Unknown keys are not recorded in `seen`, so repeating one is no error. The value still
        // has to be read past to reach the next comma or brace.
        if (index == N) {
            if (!r.expect_colon() || !r.skip_value()) return false;
            continue;
        }
        // Checked before the colon and value are read, so a second value never overwrites the
        // first.
        if (seen[index]) return r.fail_unpositioned("duplicate field `" + key + "`");
        if (!r.expect_colon() || !shape.fields[index].read(r, out)) return false;
        seen[index] = true;
    }
    // Only the first missing field in table order is reported: `{}` read as a TextReplace names
    // `from`, although `to` is missing too.
    for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && shape.fields[i].required) {
            return r.fail_unpositioned("missing field `" + std::string(shape.fields[i].name) + "`");
        }
    }
    return true;
}

// The first character chooses the form, and nested records come through here as well, so an object
// may contain records written as arrays and the reverse. On failure `out` may be partly filled.
template <class Record, std::size_t N>
bool read_record(Reader& r, Record& out, const RecordShape<Record, N>& shape) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    bool ok = false;
    if (*c == '[') {
        ok = read_bracketed(r, [&] { return read_fields_by_position(r, out, shape); }, end_of_list);
    } else if (*c == '{') {
        ok = read_bracketed(r, [&] { return read_fields_by_key(r, out, shape); }, end_of_object);
    } else {
        r.fail_invalid_type(shape.expecting);
    }
    // Done after the attempt at the closing bracket, for every failure of the record, including
    // those the field readers raised through fail_unpositioned.
    if (!ok) r.fix_position();
    return ok;
}

// ---- field value readers ----

bool read_text(Reader& r, std::string& out) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    if (*c != '"') return r.fail_invalid_type("a string");
    r.eat();
    return r.read_string_body(out);
}

// A leading `n` can only begin `null`, since a string starts with a quote; it clears the value.
// Empty input falls through to read_text, which reports it. The text goes through a local, so a
// failed string read leaves `out` as it was.
bool read_optional_text(Reader& r, std::optional<std::string>& out) {
    auto c = r.peek_after_whitespace();
    if (c && *c == 'n') {
        r.eat();
        out.reset();
        return r.read_ident("ull");
    }
    std::string text;
    if (!read_text(r, text)) return false;
    out = std::move(text);
    return true;
}

// `out` is set from the first letter, before the rest of the word is checked. It means something
// only when the result is true; parse_document drops the whole record on failure.
bool read_flag(Reader& r, bool& out) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    if (*c == 't') {
        r.eat();
        out = true;
        return r.read_ident("rue");
    }
    if (*c == 'f') {
        r.eat();
        out = false;
        return r.read_ident("alse");
    }
    return r.fail_invalid_type("a boolean");
}

// Appends to `out` without clearing it, and elements read before a failure stay there. `[]` adds
// nothing, while `null` is refused as not being a sequence, unlike in the optional fields.
template <class Element, class ReadElement>
bool read_list(Reader& r, std::vector<Element>& out, ReadElement read_element) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    bool ok = false;
    if (*c == '[') {
        ok = read_bracketed(r,
                            [&] {
                                bool first = true;
                                while (true) {
                                    // Built anew in each round, so an optional field left out of
                                    // one entry cannot inherit the value of the entry before it.
                                    Element element = {};
                                    auto state = next_element(r, first);
                                    // The template parameter Element hides the enumeration of the
                                    // same name in this function, so its values are reached
                                    // through the type of `state`.
                                    if (state == decltype(state)::Failed) return false;
                                    if (state == decltype(state)::Absent) return true;
                                    if (!read_element(r, element)) return false;
                                    out.push_back(std::move(element));
                                }
                            },
                            end_of_list);
    } else {
        r.fail_invalid_type("a sequence");
    }
    if (!ok) r.fix_position();
    return ok;
}

// ---- enumerations ----

template <class Enum, std::size_t N>
struct EnumNames {
    // lookup_variant casts the index straight to the enumeration, so the names must follow its
    // enumerators one for one, counting from 0. A swapped pair would compile and silently select
    // the wrong variant.
    std::array<std::string_view, N> names;  // in declaration order
    // Only the first two names are printed in this wording, so it suits tables of exactly two.
    bool pair_wording;                      // "`a` or `b`" instead of "one of ..."
};

template <class Enum, std::size_t N>
std::string expected_names(const EnumNames<Enum, N>& table) {
    if (table.pair_wording) return "`" + std::string(table.names[0]) + "` or `" + std::string(table.names[1]) + "`";
    std::string text = "one of ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i) text += ", ";
        text += "`" + std::string(table.names[i]) + "`";
    }
    return text;
}

// The comparison is exact, including case, and `out` is written only on a match. For "second" in
// kReplaceModes the error reads "unknown variant `second`, expected `first` or `all`".
template <class Enum, std::size_t N>
bool lookup_variant(Reader& r, const EnumNames<Enum, N>& table, const std::string& name, Enum& out) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table.names[i] == name) {
            out = static_cast<Enum>(i);
            return true;
        }
    }
    return r.fail_unpositioned("unknown variant `" + name + "`, expected " + expected_names(table));
}

// {"name": null}: the variant's name as the only key, with a null value.
template <class Enum, std::size_t N>
bool read_variant_object(Reader& r, const EnumNames<Enum, N>& table, Enum& out) {
    // read_enum has already eaten the opening brace and reads the closing one itself; this covers
    // only what stands between them.
    auto c = r.peek_after_whitespace();
    if (!c || *c != '"') return r.fail_invalid_type("variant identifier");
    r.eat();
    std::string name;
    if (!r.read_string_body(name) || !lookup_variant(r, table, name, out) || !r.expect_colon()) return false;
    auto value = r.peek_after_whitespace();
    if (!value || *value != 'n') return r.fail_invalid_type("unit");
    r.eat();
    return r.read_ident("ull");
}

// Accepts `"all"` and `{"all": null}` as the same value. The object form does not go through
// read_bracketed: a failure inside returns at once without trying the closing brace, and errors at
// the brace are worded differently. A second key meets the comma there and gives "expected value".
template <class Enum, std::size_t N>
bool read_enum(Reader& r, const EnumNames<Enum, N>& table, Enum& out) {
    auto c = r.peek_after_whitespace();
    if (!c) return r.fail_at_peek("EOF while parsing a value");
    if (*c == '"') {
        r.eat();
        std::string name;
        return r.read_string_body(name) && lookup_variant(r, table, name, out);
    }
    if (*c != '{') return r.fail_at_peek("expected value");
    if (!r.enter()) return false;
    r.eat();
    bool ok = read_variant_object(r, table, out);
    r.leave();
    if (!ok) return false;
    auto close = r.peek_after_whitespace();
    if (!close) return r.fail_here("EOF while parsing an object");
    if (*close != '}') return r.fail_here("expected value");
    r.eat();
    return true;
}

// The count in each table's type must equal the number of names. With a larger count the array
// would be padded with empty names, and an empty string would then match one of them.
constexpr EnumNames<ReplaceMode, 2> kReplaceModes{{"first", "all"}, true};
constexpr EnumNames<MatchPolicy, 4> kMatchPolicies{
    {"exact", "case_insensitive", "whole_word", "whole_word_case_insensitive"}, false};
// The scope tables share names but not indices: `comments` is 3 here and in kPptxScopes but 5 in
// kXlsxScopes, so a name added to one table must follow that table's own enumeration.
constexpr EnumNames<DocxScope, 12> kDocxScopes{
    {"body", "headers", "footers", "comments", "footnotes", "endnotes", "metadata_core_title",
     "metadata_core", "metadata_app", "metadata_custom", "metadata_all", "all_text"},
    false};
constexpr EnumNames<PptxScope, 11> kPptxScopes{
    {"slide_titles", "slide_body", "notes", "comments", "comment_authors", "metadata_core_title",
     "metadata_core", "metadata_app", "metadata_custom", "metadata_all", "all_text"},
    false};
constexpr EnumNames<XlsxScope, 13> kXlsxScopes{
    {"sheet_names", "headers", "cell_text", "shared_strings", "inline_strings", "comments",
     "comment_authors", "metadata_core_title", "metadata_core", "metadata_app", "metadata_custom",
     "metadata_all", "all_text"},
    false};

// ---- record shapes ----

const RecordShape<TextReplace, 5> kTextReplace{
    "struct TextReplace",
    "struct TextReplace with 5 elements",
    {{{"from", [](Reader& r, TextReplace& o) { return read_text(r, o.from); }, true},
      {"to", [](Reader& r, TextReplace& o) { return read_text(r, o.to); }, true},
      {"mode", [](Reader& r, TextReplace& o) { return read_enum(r, kReplaceModes, o.mode); }, false},
      {"match_policy", [](Reader& r, TextReplace& o) { return read_enum(r, kMatchPolicies, o.match_policy); },
       false},
      {"preserve_formatting", [](Reader& r, TextReplace& o) { return read_flag(r, o.preserve_formatting); },
       false}}}};

// Gives the nested readers a plain call that already carries the shape; both the scoped
// replacements and `replace_body_title` use it.
bool read_text_replace(Reader& r, TextReplace& out) { return read_record(r, out, kTextReplace); }

template <class Scope, std::size_t N>
RecordShape<ScopedReplace<Scope>, 2> scoped_shape(std::string_view expecting, std::string_view length_text) {
    return {expecting,
            length_text,
            {{{"scope",
               [](Reader& r, ScopedReplace<Scope>& o) {
                   // The choice has to be made at compile time: read_enum takes the enumeration
                   // type from both the table and the target, so the branches for the other scopes
                   // would not compile. A further scope type needs its own branch and table.
                   if constexpr (std::is_same_v<Scope, DocxScope>) return read_enum(r, kDocxScopes, o.scope);
                   else if constexpr (std::is_same_v<Scope, PptxScope>) return read_enum(r, kPptxScopes, o.scope);
                   else return read_enum(r, kXlsxScopes, o.scope);
               },
               true},
              {"replace", [](Reader& r, ScopedReplace<Scope>& o) { return read_text_replace(r, o.replace); },
               true}}}};
}

const auto kScopedDocx =
    scoped_shape<DocxScope, 12>("struct ScopedDocxReplace", "struct ScopedDocxReplace with 2 elements");
const auto kScopedPptx =
    scoped_shape<PptxScope, 11>("struct ScopedPptxReplace", "struct ScopedPptxReplace with 2 elements");
const auto kScopedXlsx =
    scoped_shape<XlsxScope, 13>("struct ScopedXlsxReplace", "struct ScopedXlsxReplace with 2 elements");

// `["Old","New"]` is a complete rename that leaves `update_references` at its default; a third
// element sets it.
const RecordShape<XlsxSheetRename, 3> kSheetRename{
    "struct XlsxSheetRename",
    "struct XlsxSheetRename with 3 elements",
    {{{"from", [](Reader& r, XlsxSheetRename& o) { return read_text(r, o.from); }, true},
      {"to", [](Reader& r, XlsxSheetRename& o) { return read_text(r, o.to); }, true},
      {"update_references", [](Reader& r, XlsxSheetRename& o) { return read_flag(r, o.update_references); },
       false}}}};

// With every field required, the array form needs exactly three elements; two give "invalid length
// 2, expected struct OoxmlTextEdit with 3 elements".
const RecordShape<OoxmlTextEdit, 3> kTextEdit{
    "struct OoxmlTextEdit",
    "struct OoxmlTextEdit with 3 elements",
    {{{"part", [](Reader& r, OoxmlTextEdit& o) { return read_text(r, o.part); }, true},
      {"from", [](Reader& r, OoxmlTextEdit& o) { return read_text(r, o.from); }, true},
      {"to", [](Reader& r, OoxmlTextEdit& o) { return read_text(r, o.to); }, true}}}};

// Turns a shape into the element reader that read_list expects. The shape is held by reference, so
// it must outlive the returned lambda; the namespace-scope constants passed here do.
template <class Element, std::size_t N>
auto list_of(const RecordShape<Element, N>& shape) {
    return [&shape](Reader& r, Element& element) { return read_record(r, element, shape); };
}

// No field is required, so both `{}` and `[]` are read as a patch with nothing set.
const RecordShape<DocxPatch, 3> kDocxPatch{
    "struct DocxPatch",
    "struct DocxPatch with 3 elements",
    {{{"set_core_title", [](Reader& r, DocxPatch& o) { return read_optional_text(r, o.set_core_title); }, false},
      {"replace_body_title",
       [](Reader& r, DocxPatch& o) {
           auto c = r.peek_after_whitespace();
           if (c && *c == 'n') {
               r.eat();
               o.replace_body_title.reset();
               return r.read_ident("ull");
           }
           // Read into a local first, so the optional is assigned only once the whole replacement
           // has been read.
           TextReplace replace;
           if (!read_text_replace(r, replace)) return false;
           o.replace_body_title = std::move(replace);
           return true;
       },
       false},
      {"scoped_replacements",
       [](Reader& r, DocxPatch& o) { return read_list(r, o.scoped_replacements, list_of(kScopedDocx)); },
       false}}}};

// In array form the scoped replacements are the second element here but the third in the other two
// document patches, which have one more field before them.
const RecordShape<PptxPatch, 2> kPptxPatch{
    "struct PptxPatch",
    "struct PptxPatch with 2 elements",
    {{{"set_core_title", [](Reader& r, PptxPatch& o) { return read_optional_text(r, o.set_core_title); }, false},
      {"scoped_replacements",
       [](Reader& r, PptxPatch& o) { return read_list(r, o.scoped_replacements, list_of(kScopedPptx)); },
       false}}}};

// `[null,[["Old","New"]]]` reads as no title and one rename by position; the absent third element
// leaves the scoped replacements as constructed.
const RecordShape<XlsxPatch, 3> kXlsxPatch{
    "struct XlsxPatch",
    "struct XlsxPatch with 3 elements",
    {{{"set_core_title", [](Reader& r, XlsxPatch& o) { return read_optional_text(r, o.set_core_title); }, false},
      {"rename_sheets",
       [](Reader& r, XlsxPatch& o) { return read_list(r, o.rename_sheets, list_of(kSheetRename)); }, false},
      {"scoped_replacements",
       [](Reader& r, XlsxPatch& o) { return read_list(r, o.scoped_replacements, list_of(kScopedXlsx)); },
       false}}}};

// The title comes second here, whereas the document patches have it first; this matters only for
// the array form.
const RecordShape<OoxmlPatchRequest, 2> kPatchRequest{
    "struct OoxmlPatchRequest",
    "struct OoxmlPatchRequest with 2 elements",
    {{{"edits", [](Reader& r, OoxmlPatchRequest& o) { return read_list(r, o.edits, list_of(kTextEdit)); }, false},
      {"core_title", [](Reader& r, OoxmlPatchRequest& o) { return read_optional_text(r, o.core_title); },
       false}}}};

// end_document is asked only after the record was read, so an error inside the record is the one
// returned. A partly filled record never reaches the caller.
template <class Record, std::size_t N>
std::expected<Record, JsonReadError> parse_document(std::string_view text, const RecordShape<Record, N>& shape) {
    Reader reader(text);
    Record record;
    if (!read_record(reader, record, shape) || !reader.end_document()) return std::unexpected(reader.take_error());
    return record;
}

}  // namespace

// For `{"scoped_replacements":[{"scope":"headers","replace":["a","b"]}]}` the list reader builds
// one entry by key, its scope becomes index 1 of kDocxScopes, and its replacement is read by
// position, with mode, policy and flag left at their defaults.
std::expected<DocxPatch, JsonReadError> parse_docx_patch(std::string_view text) {
    return parse_document(text, kDocxPatch);
}
std::expected<PptxPatch, JsonReadError> parse_pptx_patch(std::string_view text) {
    return parse_document(text, kPptxPatch);
}
std::expected<XlsxPatch, JsonReadError> parse_xlsx_patch(std::string_view text) {
    return parse_document(text, kXlsxPatch);
}
std::expected<OoxmlPatchRequest, JsonReadError> parse_ooxml_patch_request(std::string_view text) {
    return parse_document(text, kPatchRequest);
}

}  // namespace quorvane::patch

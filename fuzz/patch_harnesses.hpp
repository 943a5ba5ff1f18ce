#pragma once
// What the patch-engine fuzz targets run on each input: a package built from
// the input's parts (fuzz/package_input.hpp), patched with records that take
// each road of the engine. Whatever an engine answers, an error has a text,
// the report is well-formed JSON and the package it writes opens and reads
// entry by entry. A broken invariant aborts.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/zip.hpp"
#include "json_check.hpp"
#include "package_input.hpp"
#include "patch/engines.hpp"
#include "patch/patch_json.hpp"

namespace quorvane::fuzz {

inline void check_patch(bool condition) {
    if (!condition) std::abort();
}

template <class Parse, class Patch>
void patch_with_each(const std::uint8_t* data, std::size_t size, std::initializer_list<const char*> patches,
                     Parse parse, Patch patch_package) {
    ByteBuffer package = package_from_parts({reinterpret_cast<const char*>(data), size});
    for (const char* text : patches) {
        auto record = parse(text);
        check_patch(record.has_value());
        auto output = patch_package(package, *record);
        if (!output) {
            check_patch(!patch::fmt_patch_error(output.error()).empty());
            continue;
        }
        check_patch(is_valid_json(patch::write_patch_output(*output)));
        auto archive = zip::Reader::open(output->content);
        check_patch(archive.has_value());
        for (std::size_t i = 0; i < archive->size(); ++i) check_patch(archive->read(i).has_value());
    }
}

// Replacement keeping run formatting (with the raw fallback), a raw body
// replacement, a metadata scope and the core title.
inline void exercise_patch_docx(const std::uint8_t* data, std::size_t size) {
    patch_with_each(
        data, size,
        {R"({"scoped_replacements":[{"scope":"all_text","replace":{"from":"the","to":"a <b> & c",)"
         R"("match_policy":"whole_word_case_insensitive","preserve_formatting":true}}]})",
         R"({"replace_body_title":{"from":"w:t","to":"w:t","mode":"first"},"set_core_title":"T & <t>"})",
         R"({"scoped_replacements":[{"scope":"body","replace":{"from":"e","to":"","preserve_formatting":true}},)"
         R"({"scope":"metadata_all","replace":{"from":"a","to":"b","match_policy":"case_insensitive"}}]})"},
        patch::parse_docx_patch, patch::patch_docx);
}

// Slide text with and without run formatting, notes and comments, and the
// metadata with the core title.
inline void exercise_patch_pptx(const std::uint8_t* data, std::size_t size) {
    patch_with_each(
        data, size,
        {R"({"scoped_replacements":[{"scope":"all_text","replace":{"from":"the","to":"a <b> & c",)"
         R"("match_policy":"whole_word_case_insensitive","preserve_formatting":true}}]})",
         R"({"scoped_replacements":[{"scope":"slide_titles","replace":{"from":"e","to":"","mode":"first"}},)"
         R"({"scope":"notes","replace":{"from":"a","to":"bb","preserve_formatting":true}},)"
         R"({"scope":"comments","replace":{"from":"o","to":"0","match_policy":"case_insensitive"}}]})",
         R"({"set_core_title":"T & <t>","scoped_replacements":[{"scope":"metadata_all",)"
         R"("replace":{"from":"a","to":"b","match_policy":"whole_word"}}]})"},
        patch::parse_pptx_patch, patch::patch_pptx);
}

// Sheet renames with and without reference updates, cell and shared-string
// text, comments and the metadata with the core title.
inline void exercise_patch_xlsx(const std::uint8_t* data, std::size_t size) {
    patch_with_each(
        data, size,
        {R"({"rename_sheets":[{"from":"Sheet1","to":"Data 'one'","update_references":true}]})",
         R"({"rename_sheets":[{"from":"S","to":"T","update_references":false}],"scoped_replacements":[)"
         R"({"scope":"cell_text","replace":{"from":"a","to":"<b> & c","match_policy":"case_insensitive"}}]})",
         R"({"scoped_replacements":[{"scope":"all_text","replace":{"from":"the","to":"THE",)"
         R"("match_policy":"whole_word_case_insensitive"}},{"scope":"comments","replace":{"from":"e","to":""}}],)"
         R"("set_core_title":"T & <t>"})"},
        patch::parse_xlsx_patch, patch::patch_xlsx);
}

}  // namespace quorvane::fuzz

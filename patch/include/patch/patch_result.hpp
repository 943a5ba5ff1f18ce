#pragma once
// The outcome of patching one document: the new package with its counters,
// or one error with its display text.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvane::patch {

struct PatchReport {
    std::uint64_t parts_scanned = 0;
    std::uint64_t parts_modified = 0;
    std::uint64_t replacements_applied = 0;
};

struct PatchOutput {
    std::vector<std::uint8_t> content;
    PatchReport report;
};

struct PatchError {
    enum class Kind : std::uint8_t {
        Zip, Io, Json, Regex, ThreadPool, MissingPart, TextNotFound,
        // A sheet rename whose new name the workbook cannot hold.
        InvalidSheetName,
    };
    Kind kind;
    // Zip, Io, Json, Regex, ThreadPool: the component's message;
    // MissingPart: the part name; TextNotFound: where it looked;
    // InvalidSheetName: the name and why it was refused.
    std::string message;
    // TextNotFound only: what was looked for.
    std::string text;

    static PatchError zip(std::string m) { return {Kind::Zip, std::move(m), {}}; }
    static PatchError io(std::string m) { return {Kind::Io, std::move(m), {}}; }
    static PatchError json(std::string m) { return {Kind::Json, std::move(m), {}}; }
    static PatchError regex(std::string m) { return {Kind::Regex, std::move(m), {}}; }
    static PatchError thread_pool(std::string m) { return {Kind::ThreadPool, std::move(m), {}}; }
    static PatchError missing_part(std::string part) { return {Kind::MissingPart, std::move(part), {}}; }
    static PatchError text_not_found(std::string part, std::string looked_for) {
        return {Kind::TextNotFound, std::move(part), std::move(looked_for)};
    }
    static PatchError invalid_sheet_name(std::string m) { return {Kind::InvalidSheetName, std::move(m), {}}; }
};

std::string fmt_patch_error(const PatchError& error);

// {"content":[..bytes..],"report":{"parts_scanned":N,"parts_modified":N,"replacements_applied":N}}
std::string write_patch_output(const PatchOutput& output);
// "[" + the outputs written as above, separated by "," + "]".
std::string write_patch_outputs(std::span<const PatchOutput> outputs);

}  // namespace quorvane::patch

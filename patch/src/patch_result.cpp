/*
 * Turns the outcome of a patch into text: an error becomes a one-line message, and outputs become
 * compact JSON with the content as an array of numbers. The single and the list writer share
 * append_output, so an output looks the same in both. They reserve an estimated size first to
 * limit reallocation while appending.
 */
#include "patch/patch_result.hpp"

#include <charconv>

namespace quorvane::patch {

std::string fmt_patch_error(const PatchError& error) {
    switch (error.kind) {
        case PatchError::Kind::Zip: return "zip error: " + error.message;
        case PatchError::Kind::Io: return "io error: " + error.message;
        case PatchError::Kind::Json: return "json error: " + error.message;
        case PatchError::Kind::Regex: return "regex error: " + error.message;
        case PatchError::Kind::ThreadPool: return "thread pool error: " + error.message;
        case PatchError::Kind::MissingPart: return "missing part: " + error.message;
        // The only kind that uses both strings: `message` says where the search ran and `text`
        // what was sought.
        case PatchError::Kind::TextNotFound: return "text not found in " + error.message + ": " + error.text;
        case PatchError::Kind::InvalidSheetName: return "invalid sheet name " + error.message;
    }
    return error.message;
}

namespace {

void append_number(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, and to_chars writes no terminator, so the end comes
    // from `result.ptr`.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_output(std::string& out, const PatchOutput& output) {
    out += "{\"content\":[";
    for (std::size_t i = 0; i < output.content.size(); ++i) {
        if (i) out += ',';
        append_number(out, output.content[i]);
    }
    out += "],\"report\":{\"parts_scanned\":";
    append_number(out, output.report.parts_scanned);
    out += ",\"parts_modified\":";
    append_number(out, output.report.parts_modified);
    out += ",\"replacements_applied\":";
    append_number(out, output.report.replacements_applied);
    out += "}}";
}

// Four characters cover a three-digit number and its comma; 96 covers 84 characters of fixed text
// and short counts. Two content elements give 104. A low estimate only costs a reallocation.
std::size_t estimated_size(const PatchOutput& output) { return output.content.size() * 4 + 96; }

}  // namespace

std::string write_patch_output(const PatchOutput& output) {
    std::string out;
    out.reserve(estimated_size(output));
    append_output(out, output);
    return out;
}

std::string write_patch_outputs(std::span<const PatchOutput> outputs) {
    // Room for the outer brackets, which are the whole result when the span is empty.
    std::size_t size = 2;
    for (const PatchOutput& output : outputs) size += estimated_size(output);
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (i) out += ',';
        append_output(out, outputs[i]);
    }
    out += ']';
    return out;
}

}  // namespace quorvane::patch

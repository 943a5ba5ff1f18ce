// Sheet names that spreadsheet applications accept.
#include <algorithm>
#include <set>
#include <unordered_map>

#include <unicode/unistr.h>

#include "core/utf8.hpp"
#include "markdown/xlsx_writer.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kMaxNameUnits = 31;  // UTF-16 code units, as applications count

// Forbidden characters become "_"; control characters and the noncharacters
// U+FFFE and U+FFFF are dropped; the name is cut to 31 UTF-16 units.
std::string cleaned_name(std::string_view name, std::size_t max_units) {
    std::string out;
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < name.size();) {
        // Names come from text, always UTF-8; a malformed sequence would be
        // taken as the bytes of its longest well-formed prefix.
        const std::size_t length = decode_utf8(name, pos).length;
        const std::string_view character = name.substr(pos, length);
        pos += length;
        if (length == 1 && static_cast<unsigned char>(character[0]) < 0x20) continue;
        if (character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF") continue;
        const std::size_t width = length == 4 ? 2 : 1;
        if (units + width > max_units) break;
        units += width;
        if (length == 1 && std::string_view("[]:*?/\\").find(character[0]) != std::string_view::npos) {
            out += '_';
        } else {
            out += character;
        }
    }
    if (!out.empty() && out.front() == '\'') out.front() = '_';
    if (!out.empty() && out.back() == '\'') out.back() = '_';
    return out;
}

std::string folded(std::string_view name) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

std::string numbered(std::string_view base, std::size_t number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    return cleaned_name(base, kMaxNameUnits - suffix.size()) + suffix;
}

}  // namespace

std::vector<std::string> xlsx_valid_sheet_names(const std::vector<Sheet>& sheets) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    // Per base name (folded), the number its next duplicate tries first: the
    // numbers before it are taken already, so many sheets named alike are
    // numbered in linear time rather than each probing from 2 again.
    std::unordered_map<std::string, std::size_t> next_number;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string base = cleaned_name(sheets[i].name, kMaxNameUnits);
        if (base.empty()) base = "Sheet" + std::to_string(i + 1);
        std::string name = base;
        std::string key = folded(name);
        if (taken.contains(key)) {
            std::size_t& number = next_number.try_emplace(folded(base), 2).first->second;
            // Each earlier sheet holds at most one number, so this ends within sheets.size() tries.
            do {
                name = numbered(base, number++);
                key = folded(name);
            } while (taken.contains(key));
        }
        taken.insert(std::move(key));
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace quorvane

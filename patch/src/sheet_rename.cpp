#include "patch/sheet_rename.hpp"

#include <algorithm>

#include "patch/element_scan.hpp"
#include "patch/package.hpp"
#include "patch/write_limits.hpp"
#include "patch/xml_text.hpp"

namespace quorvane::patch {

namespace {

const std::string kWorkbook = "xl/workbook.xml";
constexpr std::size_t kMaxSheetNameLength = 31;
constexpr std::string_view kForbiddenSheetNameCharacters = "[]:*?/\\";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_byte(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// A character of an unquoted sheet name in a formula; non-ASCII bytes count
// as letters, so names like "Données" are found like ASCII ones.
bool is_bare_name_byte(char c) { return is_word_byte(c) || c == '.'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// "A1", "xfd1048576": letters then digits, as a cell reference reads.
bool looks_like_a1_reference(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && is_ascii_letter(name[letters])) ++letters;
    if (letters == 0 || letters > 3 || letters == name.size()) return false;
    for (std::size_t i = letters; i < name.size(); ++i) {
        if (!is_ascii_digit(name[i])) return false;
    }
    return true;
}

// "R", "C", "R1", "C2", "RC", "R1C1": row and column references of the R1C1 style.
bool looks_like_r1c1_reference(std::string_view name) {
    std::size_t i = 0;
    auto digits = [&] {
        while (i < name.size() && is_ascii_digit(name[i])) ++i;
    };
    if (i < name.size() && ascii_lower(name[i]) == 'r') {
        ++i;
        digits();
    }
    if (i < name.size() && ascii_lower(name[i]) == 'c') {
        ++i;
        digits();
    }
    return i == name.size() && !name.empty();
}

PatchError invalid_name(std::string_view name, std::string_view reason) {
    return PatchError::invalid_sheet_name("\"" + std::string(name) + "\": " + std::string(reason));
}

// The new name must be one that the workbook can hold.
std::expected<void, PatchError> check_new_name(std::string_view to, std::string_view from,
                                               const std::vector<SheetElement>& sheets) {
    std::string_view reason;
    if (to.empty()) reason = "a sheet name cannot be empty";
    else if (code_point_count(to) > kMaxSheetNameLength) reason = "a sheet name has at most 31 characters";
    else if (to.find_first_of(kForbiddenSheetNameCharacters) != std::string_view::npos)
        reason = "a sheet name cannot contain any of []:*?/\\";
    if (!reason.empty()) return std::unexpected(invalid_name(to, reason));
    for (const SheetElement& sheet : sheets) {
        std::string other = unescape_xml(sheet.name);
        if (other != from && equals_ignoring_ascii_case(other, to)) {
            return std::unexpected(invalid_name(to, "another sheet has this name"));
        }
    }
    return {};
}

// The end of a string literal opened by the quote at `at` ("" is a quote
// inside), or the end of the text.
std::size_t skip_string_literal(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

struct QuotedName {
    std::size_t end;   // after the "!"
    std::string name;  // apostrophes undoubled
};

// "'name'!" starting at the apostrophe at `at`, or none. The scan stops after
// `limit` bytes: no sheet reference is that long, and the bound keeps a
// formula full of apostrophes from costing quadratic time.
std::optional<QuotedName> read_quoted_reference(std::string_view text, std::size_t at, std::size_t limit) {
    std::string name;
    std::size_t i = at + 1;
    const std::size_t stop = std::min(text.size(), at + 1 + limit);
    while (i < stop) {
        if (text[i] != '\'') {
            name += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\'') {
            name += '\'';
            i += 2;
            continue;
        }
        break;
    }
    if (name.empty() || i >= stop || i + 1 >= text.size() || text[i] != '\'' || text[i + 1] != '!')
        return std::nullopt;
    return QuotedName{i + 2, std::move(name)};
}

std::string element_pattern_pass(std::string_view text, const ElementPattern& pattern, std::string_view from,
                                 std::string_view to, std::size_t& total) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (auto element = find_element(text, pos, pattern)) {
        pos = element->end;
        auto formula = decode_element_text(text.substr(element->inner_start, element->inner_end - element->inner_start));
        if (!formula) continue;
        RewrittenFormula rewritten = rewrite_sheet_refs(*formula, from, to);
        if (rewritten.count == 0) continue;
        // Only rewritten formulas are written anew; the others keep their bytes.
        out.append(text.substr(copied, element->inner_start - copied));
        out += escape_xml(rewritten.text);
        check_part_growth(out.size());
        copied = element->inner_end;
        total += rewritten.count;
    }
    if (total > 0) out.append(text.substr(copied));
    return out;
}

// Rewrites the references in the elements of one part; counts as one scan.
void update_part_references(PartMap& parts, const std::string& name, const ElementPattern& pattern,
                            const XlsxSheetRename& rename, PatchReport& report) {
    report.parts_scanned += 1;
    auto found = parts.find(name);
    if (found == parts.end()) return;
    std::size_t total = 0;
    std::string updated = element_pattern_pass(utf8_lossy(as_text(found->second)), pattern, rename.from, rename.to, total);
    if (total == 0) return;
    store_text(parts, found->second, updated);
    report.parts_modified += 1;
    report.replacements_applied += total;
}

}  // namespace

std::vector<SheetElement> find_sheet_elements(std::string_view workbook) {
    static constexpr std::string_view kOpen = "<sheet";
    static constexpr std::string_view kName = "name=\"";
    std::vector<SheetElement> sheets;
    std::size_t pos = 0;
    while ((pos = workbook.find(kOpen, pos)) != std::string_view::npos) {
        std::size_t start = pos;
        std::size_t after = pos + kOpen.size();
        pos = after;
        if (after >= workbook.size() || is_word_byte(workbook[after])) continue;
        std::size_t gt = workbook.find('>', after);
        if (gt == std::string_view::npos) break;
        // Any later "<sheet" before this ">" would end at the same ">".
        pos = gt + 1;
        if (workbook[gt - 1] != '/') continue;
        std::string_view attributes = workbook.substr(after, gt - 1 - after);
        // The last name attribute whose value closes inside the tag.
        std::size_t name_at = attributes.size();
        while (name_at > 0) {
            name_at = attributes.rfind(kName, name_at - 1);
            if (name_at == std::string_view::npos) break;
            bool boundary = name_at > 0 && !is_word_byte(attributes[name_at - 1]);
            std::size_t value = name_at + kName.size();
            std::size_t quote = attributes.find('"', value);
            if (boundary && quote != std::string_view::npos) {
                sheets.push_back({start, gt + 1, attributes.substr(0, name_at),
                                  attributes.substr(value, quote - value), attributes.substr(quote + 1)});
                break;
            }
        }
        pos = gt + 1;
    }
    return sheets;
}

std::string sheet_element_text(const SheetElement& element, std::string_view escaped_name) {
    return "<sheet" + std::string(element.before_name) + "name=\"" + std::string(escaped_name) + "\"" +
           std::string(element.after_name) + "/>";
}

std::string quote_sheet_name(std::string_view name) {
    bool bare = !name.empty() && (is_ascii_letter(name[0]) || name[0] == '_');
    for (std::size_t i = 1; bare && i < name.size(); ++i) {
        char c = name[i];
        bare = is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.';
    }
    // Names a formula would read as a cell reference or a logical value.
    if (bare && (looks_like_a1_reference(name) || looks_like_r1c1_reference(name) ||
                 equals_ignoring_ascii_case(name, "TRUE") || equals_ignoring_ascii_case(name, "FALSE"))) {
        bare = false;
    }
    if (bare) return std::string(name);
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

RewrittenFormula rewrite_sheet_refs(std::string_view formula, std::string_view from, std::string_view to) {
    RewrittenFormula result;
    const std::string replacement = quote_sheet_name(to) + "!";
    const std::size_t quoted_limit = std::max<std::size_t>(256, 2 * from.size() + 2);
    std::size_t i = 0;
    std::size_t copied = 0;
    auto replace = [&](std::size_t start, std::size_t end) {
        result.text.append(formula.substr(copied, start - copied));
        result.text += replacement;
        copied = end;
        result.count += 1;
    };
    while (i < formula.size()) {
        char c = formula[i];
        if (c == '"') {
            i = skip_string_literal(formula, i);
            continue;
        }
        if (c == '\'') {
            if (auto quoted = read_quoted_reference(formula, i, quoted_limit)) {
                // "'[1]Sheet1'!": a reference into another workbook keeps its name.
                if (quoted->name == from) replace(i, quoted->end);
                i = quoted->end;
                continue;
            }
            ++i;
            continue;
        }
        if (is_bare_name_byte(c)) {
            std::size_t start = i;
            while (i < formula.size() && is_bare_name_byte(formula[i])) ++i;
            bool external = start > 0 && formula[start - 1] == ']';
            bool leads_with_letter = !is_ascii_digit(formula[start]) && formula[start] != '.';
            if (!external && leads_with_letter && i < formula.size() && formula[i] == '!' &&
                formula.substr(start, i - start) == from) {
                replace(start, i + 1);
                ++i;
            }
            continue;
        }
        ++i;
    }
    result.text.append(formula.substr(copied));
    return result;
}

bool is_worksheet_part(std::string_view name) {
    return name.starts_with("xl/worksheets/sheet") && has_xml_extension(name);
}

std::vector<std::string> worksheet_part_names(const std::vector<std::string>& names) {
    std::vector<std::string> selected;
    for (const std::string& name : names) {
        if (is_worksheet_part(name)) selected.push_back(name);
    }
    return selected;
}

std::vector<std::string> formula_part_names(const std::vector<std::string>& names) {
    std::vector<std::string> selected;
    for (const std::string& name : names) {
        bool chart = name.starts_with("xl/charts/chart") && has_xml_extension(name);
        if (is_worksheet_part(name) || chart) selected.push_back(name);
    }
    return selected;
}

std::expected<void, PatchError> rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report) {
    report.parts_scanned += 1;
    auto workbook = parts.find(kWorkbook);
    if (workbook == parts.end()) return std::unexpected(PatchError::missing_part(kWorkbook));
    const std::string text = utf8_lossy(as_text(workbook->second));
    const std::vector<SheetElement> sheets = find_sheet_elements(text);
    std::string renamed;
    std::size_t copied = 0;
    std::size_t count = 0;
    const std::string escaped_to = escape_xml(rename.to);
    for (const SheetElement& sheet : sheets) {
        if (unescape_xml(sheet.name) != rename.from) continue;
        renamed.append(text, copied, sheet.start - copied);
        renamed += sheet_element_text(sheet, escaped_to);
        copied = sheet.end;
        ++count;
    }
    if (count == 0) return std::unexpected(PatchError::text_not_found(kWorkbook, rename.from));
    if (auto valid = check_new_name(rename.to, rename.from, sheets); !valid) return valid;
    renamed.append(text, copied);
    store_text(parts, workbook->second, renamed);
    report.parts_modified += 1;
    report.replacements_applied += count;
    if (!rename.update_references) return {};

    update_part_references(parts, kWorkbook, kDefinedName, rename, report);
    for (const std::string& name : formula_part_names(part_names(parts))) {
        const ElementPattern& pattern = name.starts_with("xl/charts/") ? kChartFormula : kCellFormula;
        update_part_references(parts, name, pattern, rename, report);
    }
    return {};
}

}  // namespace quorvane::patch


/*
 * Renames sheets of a workbook held as a map of parts, and carries the new names into the formulas
 * that refer to them. The workbook text is cut into sheet elements, a callback picks each new
 * name, and the resulting set of names is checked before the workbook is stored. If asked, a
 * second stage scans defined names, worksheet formulas and chart formulas, decoding each formula,
 * rewriting its sheet references and escaping it again. Text is rebuilt by copying the stretches
 * between edits, so whatever is not edited keeps its form. The part map and the report are shared
 * by both stages.
 */
#include "patch/sheet_rename.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include <unicode/unistr.h>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "patch/element_scan.hpp"
#include "patch/package.hpp"
#include "patch/write_limits.hpp"
#include "patch/xml_text.hpp"

namespace quorvane::patch {

namespace {

const std::string kWorkbook = "xl/workbook.xml";
// Measured in UTF-16 units by utf16_length, not in bytes.
constexpr std::size_t kMaxSheetNameLength = 31;
constexpr std::string_view kForbiddenSheetNameCharacters = "[]:*?/\\";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Besides formulas, this also delimits tag and attribute names in find_sheet_elements. The cast
// matters because char may be signed, and a byte such as 0xC3 would then compare as negative.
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

// "A1", "xfd1048576": letters then digits, as a cell reference reads.
bool looks_like_a1_reference(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && is_ascii_letter(name[letters])) ++letters;
    // Column names have at most three letters, so "Sheet1" with five is no reference while "AB12"
    // is. The row number is not held to a range; a name taken for a reference by mistake merely
    // gets quotes it could do without.
    if (letters == 0 || letters > 3) return false;
    return is_ascii_digits(name.substr(letters));
}

// "R", "C", "R1", "C2", "RC", "R1C1": row and column references of the R1C1 style.
bool looks_like_r1c1_reference(std::string_view name) {
    // Both optional halves move the same cursor, and the name matches when the cursor reaches its
    // end. "R1C1" is consumed whole, while "Rate" stops at "a" with the cursor at 1 of 4.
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
    // An empty name also leaves the cursor at the end, so it has to be ruled out separately.
    return i == name.size() && !name.empty();
}

PatchError invalid_name(std::string_view name, std::string_view reason) {
    return PatchError::invalid_sheet_name("\"" + std::string(name) + "\": " + std::string(reason));
}

// Spreadsheet applications count a name's length in UTF-16 units: a
// character above U+FFFF (four bytes of UTF-8) counts twice.
std::size_t utf16_length(std::string_view text) {
    // Continuation bytes add nothing, and a lead byte of 0xF0 or more adds a second unit. "é" (two
    // bytes) gives 1 and an emoji of four bytes gives 2.
    std::size_t count = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!is_utf8_continuation(c)) count += 1;
        if (byte >= 0xF0) count += 1;
    }
    return count;
}

// Names are the same sheet when they are equal under full Unicode case folding.
std::string case_folded(std::string_view text) {
    // ICU takes the length as a signed 32-bit number, so the size is capped before the cast to
    // keep it from turning negative.
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX))));
    unicode.foldCase();
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

}  // namespace

std::optional<std::string_view> sheet_name_fault(std::string_view name) {
    // Must come first, since front() and back() further down need at least one character.
    if (name.empty()) return "a sheet name cannot be empty";
    // The name is escaped and read back; if it does not come back the same, the workbook could not
    // return it as given.
    if (unescape_xml(escape_xml(name)) != name) return "a sheet name cannot hold characters a workbook cannot store";
    if (utf16_length(name) > kMaxSheetNameLength) return "a sheet name has at most 31 characters";
    if (name.find_first_of(kForbiddenSheetNameCharacters) != std::string_view::npos)
        return "a sheet name cannot contain any of []:*?/\\";
    if (name.front() == '\'' || name.back() == '\'') return "a sheet name cannot begin or end with an apostrophe";
    return std::nullopt;
}

// `names` is the full list of sheets as it will be after the rename, with the entries of `changed`
// in it. Just the changed names are judged, so an odd name that was already in the workbook does
// not block renaming another sheet.
std::expected<void, PatchError> check_sheet_names(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& changed) {
    for (const std::string& name : changed)
        if (auto fault = sheet_name_fault(name)) return std::unexpected(invalid_name(name, *fault));
    std::vector<std::string> folded;
    folded.reserve(names.size());
    for (const std::string& name : names) folded.push_back(case_folded(name));
    for (const std::string& name : changed) {
        const std::string key = case_folded(name);
        // A changed name finds itself once, so a count above 1 means a second sheet. With names
        // "Data" and "data", of which "data" is changed, both fold to the same key and the count
        // is 2.
        if (std::count(folded.begin(), folded.end(), key) > 1)
            return std::unexpected(invalid_name(name, "another sheet has this name"));
    }
    return {};
}

namespace {

// The end of a string literal opened by the quote at `at` ("" is a quote
// inside), or the end of the text.
std::size_t skip_string_literal(std::string_view text, std::size_t at) {
    // For "a""b" with the opening quote at 0, the pair at 2 and 3 is stepped over and the quote at
    // 5 closes, giving 6.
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
    // Reaching `stop` counts as no reference, as do an empty name and a closing apostrophe without
    // "!". For 'It''s'!A1 read from 0, the name is It's, the closing apostrophe is at 6 and the
    // returned end is 8.
    if (name.empty() || i >= stop || i + 1 >= text.size() || text[i] != '\'' || text[i + 1] != '!')
        return std::nullopt;
    return QuotedName{i + 2, std::move(name)};
}

// Runs one pattern over the text and returns the new text, adding its rewrites to `total`.
// `copied` marks how far the input has been carried over, so the output is built in one forward
// pass.
std::string element_pattern_pass(std::string_view text, const ElementPattern& pattern,
                                 const std::vector<SheetNameChange>& changes, std::size_t& total) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (auto element = find_element(text, pos, pattern)) {
        // Moved on before either `continue` below, so elements that are left alone cannot be found
        // again.
        pos = element->end;
        auto formula = decode_element_text(text.substr(element->inner_start, element->inner_end - element->inner_start));
        // Element text that does not decode to a formula stays as it is and the scan goes on.
        if (!formula) continue;
        RewrittenFormula rewritten = rewrite_sheet_refs(*formula, changes);
        if (rewritten.count == 0) continue;
        // Only rewritten formulas are written anew; the others keep their bytes.
        out.append(text.substr(copied, element->inner_start - copied));
        out += escape_xml(rewritten.text);
        check_part_growth(out.size());
        copied = element->inner_end;
        count += rewritten.count;
    }
    if (count == 0) return std::string(text);
    out.append(text.substr(copied));
    total += count;
    return out;
}

// Rewrites the references in the elements of one part; counts as one scan.
void update_part_references(PartMap& parts, const std::string& name, std::span<const ElementPattern> patterns,
                            const std::vector<SheetNameChange>& changes, PatchReport& report) {
    // Counted before the lookup, so a part that is absent still counts as scanned and is not an
    // error.
    report.parts_scanned += 1;
    auto found = parts.find(name);
    if (found == parts.end()) return;
    std::size_t total = 0;
    std::string updated = utf8_lossy(as_text(found->second));
    // Each pattern reads the output of the one before, so the rewrites of all patterns end up in
    // one text that is stored once.
    for (const ElementPattern& pattern : patterns) updated = element_pattern_pass(updated, pattern, changes, total);
    // With no rewrites the stored bytes are left alone. The working copy is not written back,
    // because utf8_lossy may have changed invalid bytes in it.
    if (total == 0) return;
    store_text(parts, found->second, updated);
    report.parts_modified += 1;
    report.replacements_applied += total;
}

// Formulas of a worksheet: cells, conditional formats and data validations.
constexpr ElementPattern kWorksheetFormulas[] = {kCellFormula, kConditionalFormula, kValidationFormula1,
                                                 kValidationFormula2};

}  // namespace

// The returned pieces are views into `workbook`, so that text must stay alive and unchanged while
// they are used. Elements come in document order, which lets the caller splice between them.
std::vector<SheetElement> find_sheet_elements(std::string_view workbook) {
    static constexpr std::string_view kName = "name=\"";
    std::vector<SheetElement> sheets;
    std::size_t pos = 0;
    while ((pos = workbook.find('<', pos)) != std::string_view::npos) {
        const std::size_t start = pos;
        std::size_t after = start + 1;
        while (after < workbook.size() && (is_word_byte(workbook[after]) || workbook[after] == ':')) ++after;
        // Scanning resumes right after the tag name. "<sheets>" yields "sheets" and is passed
        // over, and for a closing tag the name is empty because "/" is not a word byte.
        pos = after;
        // "<sheet" or a prefixed "<x:sheet", by local name.
        const std::string_view tag = workbook.substr(start + 1, after - start - 1);
        const std::size_t colon = tag.rfind(':');
        if ((colon == std::string_view::npos ? tag : tag.substr(colon + 1)) != "sheet") continue;
        if (after >= workbook.size()) break;
        std::size_t gt = workbook.find('>', after);
        if (gt == std::string_view::npos) break;
        // Any later "<sheet" before this ">" would end at the same ">".
        pos = gt + 1;
        // Self-closing elements are the ones taken; sheet_element_text writes that form back.
        if (workbook[gt - 1] != '/') continue;
        // The slash and ">" are cut off here because sheet_element_text adds them again.
        std::string_view attributes = workbook.substr(after, gt - 1 - after);
        // The last name attribute whose value closes inside the tag.
        std::size_t name_at = attributes.size();
        // Searches backwards, each time starting before the last hit, so `name_at` shrinks and the
        // loop ends. An element without a fitting attribute is not listed.
        while (name_at > 0) {
            name_at = attributes.rfind(kName, name_at - 1);
            if (name_at == std::string_view::npos) break;
            // The byte before must not belong to a longer or prefixed attribute name: codename="
            // and x:name=" are both refused, and the search goes on to the left.
            bool boundary = name_at > 0 && !is_word_byte(attributes[name_at - 1]) && attributes[name_at - 1] != ':';
            std::size_t value = name_at + kName.size();
            std::size_t quote = attributes.find('"', value);
            if (boundary && quote != std::string_view::npos) {
                sheets.push_back({start, gt + 1, tag, attributes.substr(0, name_at),
                                  attributes.substr(value, quote - value), attributes.substr(quote + 1)});
                break;
            }
        }
    }
    return sheets;
}

// Joins the pieces cut by find_sheet_elements around the new name, so other attributes and their
// spacing stay as they were. The name must already be escaped for XML.
std::string sheet_element_text(const SheetElement& element, std::string_view escaped_name) {
    return "<" + std::string(element.tag) + std::string(element.before_name) + "name=\"" + std::string(escaped_name) +
           "\"" + std::string(element.after_name) + "/>";
}

// Stricter than the reader: non-ASCII letters are read bare by rewrite_sheet_refs but written in
// quotes here. "Data" stays bare, "2024" becomes '2024' for its leading digit, Q1 becomes 'Q1'
// because it reads as a cell, and It's becomes 'It''s'.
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

namespace {

// The new name of a sheet, or none when it is not renamed.
std::optional<std::string_view> renamed(const std::vector<SheetNameChange>& changes, std::string_view name) {
    // Names are compared byte for byte, so "sheet1" does not match a change from "Sheet1". The
    // first matching change wins, and the returned view points into `changes`.
    for (const SheetNameChange& change : changes)
        if (change.from == name) return std::string_view(change.to);
    return std::nullopt;
}

// "first:last!" of a three-dimensional reference, quoted as one when either
// end needs quotes: "'Sheet1:a b'!" ("Sheet1:'a b'!" does not parse).
std::string range_reference(std::string_view first, std::string_view last) {
    // An end needs no quotes when quote_sheet_name gives it back unchanged. Otherwise the joined
    // text is quoted in one go, where its colon alone forces quotes and apostrophes in either end
    // are doubled.
    const bool bare = quote_sheet_name(first) == first && quote_sheet_name(last) == last;
    std::string joined = std::string(first) + ":" + std::string(last);
    return (bare ? joined : quote_sheet_name(joined)) + "!";
}

// A bare name: its end, when it is one that can name a sheet.
std::size_t bare_name_end(std::string_view formula, std::size_t start) {
    std::size_t i = start;
    while (i < formula.size() && is_bare_name_byte(formula[i])) ++i;
    return i;
}

}  // namespace

// Walks the formula once from left to right and looks each name up as it stood in the input. Text
// already written is not read again, so swapping works: with North to South and South to North,
// North!A1+South!A1 becomes South!A1+North!A1.
RewrittenFormula rewrite_sheet_refs(std::string_view formula, const std::vector<SheetNameChange>& changes) {
    RewrittenFormula result;
    std::size_t longest = 0;
    for (const SheetNameChange& change : changes) longest = std::max(longest, change.from.size());
    // Measured in bytes. Four times the longest name covers a range of two such names with each
    // apostrophe doubled; a longest name of 100 bytes gives 404, while 31 gives 128 and the floor
    // of 256 applies.
    const std::size_t quoted_limit = std::max<std::size_t>(256, 4 * longest + 4);
    std::size_t i = 0;
    std::size_t copied = 0;
    // Calls must come with rising, non-overlapping spans, since the text from `copied` up to
    // `start` is appended each time.
    auto replace = [&](std::size_t start, std::size_t end, const std::string& text) {
        result.text.append(formula.substr(copied, start - copied));
        result.text += text;
        copied = end;
        result.count += 1;
    };
    // One name or a "first:last" range of names, as read; the text of the
    // reference when any of them is renamed.
    auto rewritten = [&](std::string_view names) -> std::optional<std::string> {
        // A sheet name cannot hold a colon, so one found here separates the two ends of a range.
        const std::size_t colon = names.find(':');
        if (colon == std::string_view::npos) {
            if (auto to = renamed(changes, names)) return quote_sheet_name(*to) + "!";
            return std::nullopt;
        }
        // An end that is not renamed keeps its old name, but the whole reference is written anew.
        const std::string_view first = names.substr(0, colon), last = names.substr(colon + 1);
        const auto first_to = renamed(changes, first), last_to = renamed(changes, last);
        if (!first_to && !last_to) return std::nullopt;
        return range_reference(first_to.value_or(first), last_to.value_or(last));
    };
    while (i < formula.size()) {
        char c = formula[i];
        if (c == '"') {
            // Text in double quotes is data, so a sheet name inside it is stepped over.
            i = skip_string_literal(formula, i);
            continue;
        }
        if (c == '\'') {
            if (auto quoted = read_quoted_reference(formula, i, quoted_limit)) {
                // "'[1]Sheet1'!": a reference into another workbook keeps its name.
                if (auto text = rewritten(quoted->name)) replace(i, quoted->end, *text);
                i = quoted->end;
                continue;
            }
            // This apostrophe opens no reference. Moving on by one byte lets the text behind it
            // still be examined.
            ++i;
            continue;
        }
        if (is_bare_name_byte(c)) {
            const std::size_t start = i;
            i = bare_name_end(formula, start);
            // In [1]Sheet1!A1 the bare name follows "]", which marks a sheet of another workbook,
            // so it is not renamed.
            const bool external = start > 0 && formula[start - 1] == ']';
            auto leads_with_letter = [&](std::size_t at) { return !is_ascii_digit(formula[at]) && formula[at] != '.'; };
            // The whole run of name bytes is already behind `i`, so a run that starts with a digit
            // or dot is skipped in one step and its tail is not mistaken for a name.
            if (external || !leads_with_letter(start) || i >= formula.size()) continue;
            std::size_t names_end = i;
            // "first:last!": both ends are sheet names.
            if (formula[i] == ':' && i + 1 < formula.size() && is_bare_name_byte(formula[i + 1]) &&
                leads_with_letter(i + 1)) {
                // In Jan:Mar!A1 the first name ends at 3 and the last at 7, where "!" stands, so
                // the span 0 to 8 is replaced. In A1:B2 no "!" follows, `names_end` stays at the
                // colon and the test below drops it.
                const std::size_t last_end = bare_name_end(formula, i + 1);
                if (last_end < formula.size() && formula[last_end] == '!') names_end = last_end;
            }
            if (names_end >= formula.size() || formula[names_end] != '!') continue;
            if (auto text = rewritten(formula.substr(start, names_end - start))) replace(start, names_end + 1, *text);
            i = names_end + 1;
            continue;
        }
        ++i;
    }
    // Appends the rest, so the result holds the full formula even when its count is 0.
    result.text.append(formula.substr(copied));
    return result;
}

RewrittenFormula rewrite_sheet_refs(std::string_view formula, std::string_view from, std::string_view to) {
    return rewrite_sheet_refs(formula, {SheetNameChange{std::string(from), std::string(to)}});
}

bool is_worksheet_part(std::string_view name) {
    // The prefix includes the start of the file name, which keeps out
    // "xl/worksheets/_rels/sheet1.xml.rels".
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

// The callback gets each sheet's unescaped name and returns a new one with a count, where 0 means
// keep. Missing workbook, no renamed sheet and invalid names are returned as errors before any
// part is stored, though the scan is already counted.
std::expected<void, PatchError> rename_sheets_in_workbook(PartMap& parts, const SheetNamer& new_name,
                                                          bool update_references, PatchReport& report,
                                                          std::string_view not_found) {
    report.parts_scanned += 1;
    auto workbook = parts.find(kWorkbook);
    if (workbook == parts.end()) return std::unexpected(PatchError::missing_part(kWorkbook));
    // Must outlive `sheets`, whose elements are views into it.
    const std::string text = utf8_lossy(as_text(workbook->second));
    const std::vector<SheetElement> sheets = find_sheet_elements(text);
    std::vector<std::string> names;
    std::vector<std::string> changed;
    std::vector<SheetNameChange> changes;
    std::string renamed_text;
    std::size_t copied = 0;
    std::size_t count = 0;
    for (const SheetElement& sheet : sheets) {
        std::string name = unescape_xml(sheet.name);
        NewSheetName next = new_name(name);
        if (next.count == 0) {
            // Kept names are recorded too, because the duplicate check needs the complete list.
            names.push_back(std::move(name));
            continue;
        }
        renamed_text.append(text, copied, sheet.start - copied);
        renamed_text += sheet_element_text(sheet, escape_xml(next.name));
        check_part_growth(renamed_text.size());
        copied = sheet.end;
        count += next.count;
        names.push_back(next.name);
        changed.push_back(next.name);
        // A rename to the same name counts as a replacement but leaves no references to follow.
        // This line moves both strings, so it has to come after their other uses.
        if (next.name != name) changes.push_back({std::move(name), std::move(next.name)});
    }
    if (count == 0) return std::unexpected(PatchError::text_not_found(kWorkbook, std::string(not_found)));
    // Checked once all sheets are renamed, so two sheets can swap names without clashing halfway.
    if (auto valid = check_sheet_names(names, changed); !valid) return valid;
    renamed_text.append(text, copied);
    store_text(parts, workbook->second, renamed_text);
    report.parts_modified += 1;
    report.replacements_applied += count;
    if (!update_references || changes.empty()) return {};

    // Reads the workbook part again from the map, so it works on the text stored above and keeps
    // the new sheet names.
    update_part_references(parts, kWorkbook, std::span(&kDefinedName, 1), changes, report);
    // part_names returns copies, so storing parts inside the loop does not disturb the list being
    // walked.
    for (const std::string& name : formula_part_names(part_names(parts))) {
        if (name.starts_with("xl/charts/")) update_part_references(parts, name, std::span(&kChartFormula, 1), changes, report);
        else update_part_references(parts, name, kWorksheetFormulas, changes, report);
    }
    return {};
}

// Matches the sheet by its exact unescaped name, and `rename.to` is given as plain text because
// escaping happens when the element is written. If no sheet matches, the error carries
// `rename.from`.
std::expected<void, PatchError> rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report) {
    auto new_name = [&](std::string_view name) {
        return name == rename.from ? NewSheetName{rename.to, 1} : NewSheetName{{}, 0};
    };
    return rename_sheets_in_workbook(parts, new_name, rename.update_references, report, rename.from);
}

}  // namespace quorvane::patch


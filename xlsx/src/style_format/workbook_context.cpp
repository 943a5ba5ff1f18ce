// The workbook reading context: shared strings, cell-style number formats and
// the date system.
#include <charconv>
#include <unordered_map>

#include "xlsx/workbook.hpp"

namespace quorvane {

namespace {

using xml::EventKind;

PackageError xml_error(const xml::XmlError& error) { return PackageError::xml(error.message); }

// Reads a part as text; absent parts give none.
std::expected<std::optional<std::string>, PackageError> part_text(Package& package, std::string_view name) {
    // Failure and absence stay apart: a read error comes back as the unexpected value, while an
    // absent part is a success holding an empty optional. Callers therefore test the outer result
    // first and the inner optional second.
    auto text = read_part_text(package, name);
    if (!text) return std::unexpected(as_document_error(std::move(text.error())));
    return std::move(*text);
}

// Every `si` is one entry: the text of the `t` elements inside it, at any
// depth (plain text and rich-text runs), joined as is. The `t` of a phonetic
// run (`rPh`, the reading of the base text) is not part of the text: a
// spreadsheet shows the base text alone.
std::expected<SharedStrings, PackageError> parse_shared_strings(std::string_view text) {
    SharedStrings strings;
    xml::Tokenizer tokens(text);
    std::string buffer;
    // These flags are the only record of nesting. Text counts only while in_si and in_t are both
    // set, and in_t is never set inside rPh, so an si holding t "A", an rPh with t "b", then t "C"
    // gives "AC".
    bool in_si = false, in_t = false, in_phonetic = false;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        switch (event->kind) {
            case EventKind::EndOfInput: return strings;
            case EventKind::StartTag:
                if (event->is("si")) {
                    if (event->self_closing) {
                        // An empty entry still takes a slot, because cells refer to shared strings
                        // by position; dropping it would shift every later string.
                        strings.push_back({});
                    } else {
                        buffer.clear();
                        in_si = true;
                    }
                } else if (event->is("t") && in_si && !in_phonetic && !event->self_closing) {
                    in_t = true;
                } else if (event->is("rPh") && !event->self_closing) {
                    in_phonetic = true;
                }
                break;
            case EventKind::EndTag:
                if (event->is("si")) {
                    // The buffer is copied, not moved, and cleared when the next si opens. An si
                    // without any t yields an empty string here.
                    strings.push_back(buffer);
                    in_si = false;
                } else if (event->is("t")) {
                    in_t = false;
                } else if (event->is("rPh")) {
                    in_phonetic = false;
                }
                break;
            case EventKind::Text:
                if (in_si && in_t) {
                    // Ordinary text may hold entities and character references, so it is unescaped
                    // while being appended, and a bad one fails the whole parse. CDATA below is
                    // literal by the XML rules and is appended untouched.
                    if (auto done = xml::append_unescaped(event->text, buffer); !done) {
                        return std::unexpected(xml_error(done.error()));
                    }
                }
                break;
            case EventKind::CData:
                if (in_si && in_t) buffer.append(event->text);
                break;
        }
    }
}

// cell_xfs holds one number format id per xf, in file order, so a cell's style number is an index
// into it. num_fmts maps those ids to the format codes the workbook defines itself.
struct Styles {
    NumberFormatCodes num_fmts;
    std::vector<std::uint32_t> cell_xfs;
};

std::expected<Styles, PackageError> parse_styles(std::string_view text) {
    Styles styles;
    xml::Tokenizer tokens(text);
    // Style sheets also hold xf elements under cellStyleXfs. Only those inside cellXfs are what
    // cells index, so this flag keeps the others from shifting the positions.
    bool in_cell_xfs = false;
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        if (event->kind == EventKind::EndOfInput) return styles;
        if (event->kind == EventKind::EndTag && event->is("cellXfs")) in_cell_xfs = false;
        if (event->kind != EventKind::StartTag) continue;
        if (event->is("numFmt")) {
            auto id = parse_num_fmt_id(*event);
            auto code = attribute_by_name(*event, "formatCode");
            // A numFmt lacking a readable id or a code is skipped, and a repeated id keeps the
            // last code.
            if (id && code) styles.num_fmts.insert_or_assign(*id, std::move(*code));
        } else if (event->is("cellXfs")) {
            if (!event->self_closing) in_cell_xfs = true;
        } else if (event->is("xf") && in_cell_xfs) {
            // An xf without a usable id still pushes an entry, 0 being the General format, so the
            // styles after it keep their index.
            styles.cell_xfs.push_back(parse_num_fmt_id(*event).value_or(0));
        }
    }
}

// Accepts "1" and "true" in any ASCII letter case; everything else, such as "0" or " true", is
// false. The length test comes first so that the loop can index four characters.
bool is_true_flag(std::string_view value) {
    if (value == "1") return true;
    if (value.size() != 4) return false;
    const char* word = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::expected<bool, PackageError> parse_date1904(std::string_view text) {
    xml::Tokenizer tokens(text);
    for (;;) {
        auto event = tokens.next();
        if (!event) return std::unexpected(xml_error(event.error()));
        if (event->kind == EventKind::EndOfInput) return false;
        // The first workbookPr settles the answer and ends the scan, so malformed XML after it
        // goes unreported. Without the element or its attribute the result is false.
        if (event->kind == EventKind::StartTag && event->is("workbookPr")) {
            auto flag = attribute_by_name(*event, "date1904");
            return flag && is_true_flag(*flag);
        }
    }
}

}  // namespace

std::optional<std::string> attribute_by_name(const xml::Event& element, std::string_view local) {
    return xml::attribute_by_local_name(element, local);
}

std::optional<std::uint32_t> parse_num_fmt_id(const xml::Event& element) {
    auto value = attribute_by_name(element, "numFmtId");
    if (!value) return std::nullopt;
    // This view points into the string held by value, which must stay alive until parsing ends.
    std::string_view digits = *value;
    // std::from_chars takes no leading plus, so one is stripped: "+164" gives 164, while "++1",
    // "-1" and an empty value give none.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole text must be digits and fit 32 bits: "14x" stops early and "4294967296" overflows,
    // so both give none.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

std::optional<NumberFormat> WorkbookContext::format_of_style(std::uint64_t style) const {
    // After load_workbook_context, formats is as long as cell_xfs and this lookup answers every
    // known style. The next line classifies on demand when formats is shorter, and a style beyond
    // both gives none.
    if (style < formats.size()) return formats[style];
    if (style < cell_xfs.size()) return classify_number_format(num_fmts, cell_xfs[style]);
    return std::nullopt;
}

std::expected<WorkbookContext, PackageError> load_workbook_context(Package& package) {
    WorkbookContext context;
    auto strings_part = part_text(package, "xl/sharedStrings.xml");
    if (!strings_part) return std::unexpected(std::move(strings_part.error()));
    // A part that is absent is no error and leaves the context's members as they were constructed,
    // whereas one that cannot be read or parsed stops the load.
    if (*strings_part) {
        auto strings = parse_shared_strings(**strings_part);
        if (!strings) return std::unexpected(std::move(strings.error()));
        context.shared_strings = std::make_shared<const SharedStrings>(std::move(*strings));
    }
    auto styles_part = part_text(package, "xl/styles.xml");
    if (!styles_part) return std::unexpected(std::move(styles_part.error()));
    if (*styles_part) {
        auto styles = parse_styles(**styles_part);
        if (!styles) return std::unexpected(std::move(styles.error()));
        context.num_fmts = std::move(styles->num_fmts);
        context.cell_xfs = std::move(styles->cell_xfs);
    }
    // Classify each distinct id once: many styles share a few formats.
    std::unordered_map<std::uint32_t, NumberFormat> classified;
    // Formats are built parallel to cell_xfs and need num_fmts already moved into the context.
    // With ids 0, 14, 0 the classifier runs twice and three entries are pushed.
    context.formats.reserve(context.cell_xfs.size());
    for (std::uint32_t id : context.cell_xfs) {
        auto found = classified.find(id);
        if (found == classified.end()) {
            found = classified.emplace(id, classify_number_format(context.num_fmts, id)).first;
        }
        context.formats.push_back(found->second);
    }
    auto workbook_part = part_text(package, "xl/workbook.xml");
    if (!workbook_part) return std::unexpected(std::move(workbook_part.error()));
    if (*workbook_part) {
        auto date1904 = parse_date1904(**workbook_part);
        if (!date1904) return std::unexpected(std::move(date1904.error()));
        context.date1904 = *date1904;
    }
    return context;
}

}  // namespace quorvane

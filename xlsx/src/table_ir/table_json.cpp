/*
 * Writes the fixed framing of the document JSON by appending to a caller's string, with names,
 * property values and formulas going through the JSON string writer. Head and tail functions leave
 * brackets open for each other: the document head opens the sheets array, each sheet head opens a
 * tables array, and the matching tail closes it. Calls must therefore nest, and commas between
 * sheets are the caller's task.
 */
#include "table_ir/table_json.hpp"

namespace quorvane {

namespace {

void append_property_map(std::string& out, const PropertyMap& map) {
    out.push_back('{');
    bool first = true;
    for (const auto& [name, value] : map) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, name);
        out.push_back(':');
        append_json_string(out, value);
    }
    out.push_back('}');
}

}  // namespace

void append_document_head(std::string& out, const std::optional<DocumentProperties>& properties) {
    out.append(R"({"kind":"Xlsx","properties":)");
    if (properties) {
        out.append(R"({"core":)");
        append_property_map(out, properties->core);
        out.append(R"(,"app":)");
        append_property_map(out, properties->app);
        out.append(R"(,"custom":)");
        append_property_map(out, properties->custom);
        out.push_back('}');
    } else {
        // The key is written even without properties, with null as its value.
        out.append("null");
    }
    out.append(R"(,"sheets":[)");
}

void append_document_tail(std::string& out) { out.append(R"(],"slides":[],"sections":[]})"); }

void append_sheet_head(std::string& out, std::string_view name) {
    out.append(R"({"name":)");
    append_json_string(out, name);
    out.append(R"(,"tables":[)");
}

void append_sheet_tail(std::string& out, const std::vector<FormulaCell>& formulas) {
    // Closes the tables array opened by append_sheet_head; without formulas the new array is
    // simply empty.
    out.append(R"(],"formulas":[)");
    bool first = true;
    for (const FormulaCell& formula : formulas) {
        if (!first) out.push_back(',');
        first = false;
        out.append(R"({"cell_ref":)");
        append_json_string(out, formula.cell_ref);
        out.append(R"(,"formula":)");
        append_json_string(out, formula.formula);
        out.push_back('}');
    }
    out.append(R"(],"hyperlinks":[]})");
}

std::string table_caption(std::uint64_t position, std::uint64_t rows, std::uint64_t columns) {
    std::string caption = "Table ";
    caption += std::to_string(position);
    caption += " (rows 1\u2013";
    caption += std::to_string(rows);
    caption += ", cols A\u2013";
    // The column count doubles as the number of the last column, so 3 ends the range at C.
    append_column_letters(caption, columns);
    caption.push_back(')');
    return caption;
}

}  // namespace quorvane

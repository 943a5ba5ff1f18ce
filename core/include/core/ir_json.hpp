#pragma once
// The compact JSON form of the document IR.
//
// Objects list their members in the field order of the records in core/ir.hpp.
// Enumerations without data are their variant names as strings ("Xlsx",
// "TextBased", "Separator"); a variant with data is an object with the variant
// name as its only key ({"Text":...}, {"Link":...}, {"Paragraph":...},
// {"Table":...}). An absent optional is null, except the document's pdf part,
// whose member is left out when absent. Writing never fails.
#include <string>

#include "core/ir.hpp"
#include "core/json_writer.hpp"

namespace quorvane {

std::string ir_to_json(const DocumentIr& document);

// Appends the member "diagnostics" with the diagnostics object to the object
// that `json` is writing (after a "," unless it is the object's first member).
void write_diagnostics_json(JsonWriter& json, const PdfDiagnostics& diagnostics);

// Writes the diagnostics object itself, as a value where `json` expects one.
void write_diagnostics_object(JsonWriter& json, const PdfDiagnostics& diagnostics);

}  // namespace quorvane

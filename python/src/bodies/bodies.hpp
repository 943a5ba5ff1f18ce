/*
 * Declares functions of one shape, so that each can be passed as the Body that call_fastcall and
 * call_tuple_and_dict run. A body reads its arguments by position, so the indexes it uses must
 * agree with the parameter order of its FunctionSpec. It returns either a new reference, which
 * goes straight to Python, or a CallError. C++ exceptions that leave a body are turned into Python
 * ones by the caller.
 */
#pragma once
// The bodies of the 24 module functions. Each converts its arguments in
// signature order with the interpreter lock held, runs the work without it,
// and builds the result.
#include "binding/arguments.hpp"
#include "binding/call_error.hpp"

namespace quorvane::py {

BodyResult detect_format_body(const BoundArguments& args);
BodyResult inspect_pdf_json_body(const BoundArguments& args);
BodyResult inspect_pdf_fonts_json_body(const BoundArguments& args);
BodyResult extract_ir_json_body(const BoundArguments& args);
BodyResult docling_from_bytes_body(const BoundArguments& args);
BodyResult create_document_from_markdown_body(const BoundArguments& args);
BodyResult apply_ooxml_patch_json_body(const BoundArguments& args);
BodyResult patch_docx_json_body(const BoundArguments& args);
BodyResult patch_pptx_json_body(const BoundArguments& args);
BodyResult patch_xlsx_json_body(const BoundArguments& args);
BodyResult patch_docx_json_with_report_body(const BoundArguments& args);
BodyResult patch_pptx_json_with_report_body(const BoundArguments& args);
BodyResult patch_xlsx_json_with_report_body(const BoundArguments& args);
BodyResult patch_docx_batch_json_body(const BoundArguments& args);
BodyResult patch_pptx_batch_json_body(const BoundArguments& args);
BodyResult patch_xlsx_batch_json_body(const BoundArguments& args);
BodyResult patch_docx_batch_json_with_report_body(const BoundArguments& args);
BodyResult patch_pptx_batch_json_with_report_body(const BoundArguments& args);
BodyResult patch_xlsx_batch_json_with_report_body(const BoundArguments& args);
// Besides its bound parameters, this body and the batch one below read rendering settings from the
// extra keywords.
BodyResult markdown_from_bytes_body(const BoundArguments& args);
BodyResult markdown_from_bytes_batch_body(const BoundArguments& args);
BodyResult extract_sheet_names_body(const BoundArguments& args);
BodyResult extract_tables_ir_json_body(const BoundArguments& args);
BodyResult extract_csv_tables_ir_json_body(const BoundArguments& args);

}  // namespace quorvane::py

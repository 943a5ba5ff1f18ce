#pragma once
// The PDF reader that the module hands to the Markdown pipeline and uses for
// the Docling path. None yet: PDF input then fails with a clear ValueError.
#include "markdown/pipeline_markdown.hpp"

namespace quorvane::py {

inline PdfToDocumentIr pdf_document_reader() { return nullptr; }

}  // namespace quorvane::py

// libFuzzer target: the page content tokenizer, comment stripping, the path
// collector and word assembly.
#include "pdf_content_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    folioscope::fuzz::exercise_pdf_content(data, size);
    return 0;
}

// libFuzzer target: the DOCX patch engine behind _patch_docx_json_with_report.
#include "patch_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_patch_docx(data, size);
    return 0;
}

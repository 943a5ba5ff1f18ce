// libFuzzer target: the PPTX patch engine behind _patch_pptx_json_with_report.
#include "patch_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_patch_pptx(data, size);
    return 0;
}

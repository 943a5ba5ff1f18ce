// libFuzzer target: the XLSX patch engine behind _patch_xlsx_json_with_report.
#include "patch_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_patch_xlsx(data, size);
    return 0;
}

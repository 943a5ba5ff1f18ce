// libFuzzer target: the DOCX and PPTX readers behind extract_ir_json.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_extract_ir_json(data, size);
    return 0;
}

// libFuzzer target: the readers of patch JSON texts.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_patch_json(data, size);
    return 0;
}

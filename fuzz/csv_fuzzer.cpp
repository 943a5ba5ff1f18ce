// libFuzzer target: the CSV reader, both outputs.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_csv(data, size);
    return 0;
}

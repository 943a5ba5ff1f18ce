// libFuzzer target: the ZIP reader and writer, the package reader and format sniffing.
#include "harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_zip(data, size);
    return 0;
}

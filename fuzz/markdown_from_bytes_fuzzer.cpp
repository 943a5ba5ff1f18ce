// libFuzzer target: the bytes-to-Markdown pipeline in both profiles.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_markdown_from_bytes(data, size);
    return 0;
}

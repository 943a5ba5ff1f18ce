// libFuzzer target: the Markdown parser and every writer of the IR it builds.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_markdown_parse(data, size);
    return 0;
}

// libFuzzer target: the XML tokenizer, attributes, unescaping and escapes.
#include "harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_xml(data, size);
    return 0;
}

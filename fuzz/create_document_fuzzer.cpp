// libFuzzer target: create_document_from_markdown for each package kind.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_create_document(data, size);
    return 0;
}

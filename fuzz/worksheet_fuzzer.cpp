// libFuzzer target: number-format codes and the worksheet reader through the
// tables form.
#include "xlsx_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_worksheet_with_format_code(data, size);
    return 0;
}

// libFuzzer target: the tables form of workbooks and the sheet-name listing.
#include "office_harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzz::exercise_tables_ir(data, size);
    return 0;
}

// Replays the inputs kept for the worksheet fuzz target through its harness.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../fuzz/xlsx_harnesses.hpp"

namespace quorvane {
namespace {

std::vector<ByteBuffer> regression_inputs(const char* target) {
    std::vector<ByteBuffer> inputs;
    const auto folder = std::filesystem::path(QV_FIXTURES_DIR) / "fuzz-regressions" / target;
    // Without the folder the list is empty and the test passes with nothing replayed;
    // directory_iterator would throw here instead.
    if (!std::filesystem::is_directory(folder)) return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

TEST(XlsxFuzzRegressions, WorksheetInputs) {
    for (const ByteBuffer& input : regression_inputs("worksheet")) {
        // Nothing is compared: an input passes when the harness returns normally, so a crash or an
        // escaping exception is what shows a regression.
        fuzz::exercise_worksheet_with_format_code(input.data(), input.size());
    }
}

}  // namespace
}  // namespace quorvane

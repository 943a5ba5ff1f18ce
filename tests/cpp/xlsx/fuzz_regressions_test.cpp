// Replays the inputs kept for the CSV and worksheet fuzz targets through the
// same harnesses.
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
    if (!std::filesystem::is_directory(folder)) return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

TEST(XlsxFuzzRegressions, CsvInputs) {
    for (const ByteBuffer& input : regression_inputs("csv")) fuzz::exercise_csv(input.data(), input.size());
}

TEST(XlsxFuzzRegressions, WorksheetInputs) {
    for (const ByteBuffer& input : regression_inputs("worksheet")) {
        fuzz::exercise_worksheet(input.data(), input.size());
    }
}

}  // namespace
}  // namespace quorvane

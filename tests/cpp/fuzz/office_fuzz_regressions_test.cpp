// Replays every saved input of the office fuzz targets through the same
// harness the fuzzer runs: each once crashed, hung, leaked or broke an
// invariant. A harness aborts on a broken invariant; the sanitizer build
// reports memory errors and leaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "../../../fuzz/office_harnesses.hpp"

namespace quorvane {
namespace {

struct Target {
    std::string_view name;  // the folder under tests/fixtures/fuzz-regressions/
    void (*harness)(const std::uint8_t*, std::size_t);
};

constexpr Target kTargets[] = {
    {"csv", fuzz::exercise_csv},
    {"patch_json", fuzz::exercise_patch_json},
    {"markdown_parse", fuzz::exercise_markdown_parse},
    {"extract_ir_json", fuzz::exercise_extract_ir_json},
    {"markdown_from_bytes", fuzz::exercise_markdown_from_bytes},
    {"tables_ir", fuzz::exercise_tables_ir},
    {"create_document", fuzz::exercise_create_document},
    {"patch_docx", fuzz::exercise_patch_docx},
};

ByteBuffer read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OfficeFuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(OfficeFuzzRegressions, SavedInputsPass) {
    std::filesystem::path folder = std::filesystem::path(QV_FIXTURES_DIR) / "fuzz-regressions" / GetParam().name;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no saved inputs";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ByteBuffer bytes = read_file(entry.path());
        GetParam().harness(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, OfficeFuzzRegressions, ::testing::ValuesIn(kTargets),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quorvane

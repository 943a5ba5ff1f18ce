// Replays every input that once crashed a fuzz target through the same harness.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../fuzz/harnesses.hpp"

namespace quorvane {
namespace {

// Gives an empty list when the target has no folder, so the test then passes without replaying
// anything. The order of the files is unspecified.
std::vector<std::filesystem::path> regression_files(const char* target) {
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder = std::filesystem::path(QV_FIXTURES_DIR) / "fuzz-regressions" / target;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

// Binary mode keeps the bytes exactly as stored, which a replay depends on.
ByteBuffer read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// There are no expectations here: the test passes if the harness returns for each file.
TEST(FuzzRegressions, XmlInputs) {
    for (const auto& path : regression_files("xml")) {
        // Adds the file name to failures reported while this input is running.
        SCOPED_TRACE(path.filename().string());
        ByteBuffer bytes = read_file(path);
        fuzz::exercise_xml(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegressions, ZipInputs) {
    for (const auto& path : regression_files("zip")) {
        SCOPED_TRACE(path.filename().string());
        ByteBuffer bytes = read_file(path);
        fuzz::exercise_zip(bytes.data(), bytes.size());
    }
}

}  // namespace
}  // namespace quorvane
